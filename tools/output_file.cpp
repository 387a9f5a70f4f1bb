// output_file.cpp - write under a temporary name, then rename over the target.
#include "tools/output_file.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "tools/cblparse_limits.h"

namespace {

// The temporary file a signal handler must remove: a fixed buffer, since the
// handler may only read memory that nothing is changing.
char g_pending[kOutputPathSize];
volatile std::sig_atomic_t g_has_pending = 0;

#if !defined(_WIN32)
extern "C" void RemovePendingAndEnd(int signal_number) {
    if (g_has_pending) unlink(g_pending);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}
#endif

void WatchSignals(const std::string& temporary) {
    if (temporary.size() >= sizeof g_pending) return;  // too long to note: left behind
    std::memcpy(g_pending, temporary.c_str(), temporary.size() + 1);
    g_has_pending = 1;
#if !defined(_WIN32)
    std::signal(SIGINT, RemovePendingAndEnd);
    std::signal(SIGTERM, RemovePendingAndEnd);
    std::signal(SIGHUP, RemovePendingAndEnd);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void ForgetPending() {
    g_has_pending = 0;
}

int ProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return int(getpid());
#endif
}

std::string Failure(const char* verb, const std::string& name, const std::string& reason) {
    return std::string("cannot ") + verb + " '" + name + "': " + reason;
}

}  // namespace

OutputFile::~OutputFile() {
    Abandon();
}

bool OutputFile::Open(const std::string& name, std::string* why, bool keep_permissions) {
    name_ = name;
    std::error_code ec;
    const auto status = std::filesystem::status(name, ec);
    // What cannot be replaced is written in place.
    const bool replaceable =
        !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
    permissions_ = keep_permissions && std::filesystem::is_regular_file(status)
                       ? status.permissions()
                       : std::filesystem::perms::unknown;
    temporary_ = replaceable ? name + ".part-" + std::to_string(ProcessId()) : std::string();
    if (!temporary_.empty()) WatchSignals(temporary_);
    stream_ = std::fopen(temporary_.empty() ? name.c_str() : temporary_.c_str(), "wb");
    if (!stream_) {
        *why = Failure("open", name, std::strerror(errno));
        ForgetPending();
        temporary_.clear();
        return false;
    }
    // A dump is written in large pieces: one write call per kOutputBufferBytes
    // instead of one per 4 KiB. Without the memory the stream keeps its own.
    buffer_.reset(new (std::nothrow) char[kOutputBufferBytes]);
    if (buffer_) std::setvbuf(stream_, buffer_.get(), _IOFBF, kOutputBufferBytes);
    return true;
}

bool OutputFile::Commit(std::string* why) {
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    std::string reason = ok ? "" : std::strerror(errno);
    if (std::fclose(stream_) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    stream_ = nullptr;
    if (ok && !temporary_.empty()) {
        std::error_code ec;
        if (permissions_ != std::filesystem::perms::unknown) {
            std::filesystem::permissions(temporary_, permissions_, ec);
        }
        // Replaces the target in one step (on Windows too).
        if (!ec) std::filesystem::rename(temporary_, name_, ec);
        if (ec) {
            ok = false;
            reason = ec.message();
        }
    }
    if (!ok) {
        *why = Failure("write", name_, reason);
        Abandon();
        return false;
    }
    temporary_.clear();
    ForgetPending();
    return true;
}

void OutputFile::Abandon() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    ForgetPending();
}
