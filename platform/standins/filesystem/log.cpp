// log.cpp - the log: which channels are on, and where the pieces go.
//
// One lock guards the channel table and the sink so that pieces written from
// several threads never interleave inside a piece.
//
// A line often comes in several pieces (a parse error's report is five), so
// pieces are gathered until a line ends and then written at once: every write
// to the sink is whole lines, and a process that ends between two writes (a
// crash, or SIGINT or SIGTERM ending a start-up) never leaves half a line.
// What follows the last newline waits for the rest of its line, and goes out
// unfinished only when the sink changes or the process exits normally.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/standins/filesystem/log_control.h"

namespace {

// Pieces up to this size are formatted on the stack; longer ones get an
// exact heap block, so nothing is ever cut.
constexpr std::size_t kStackPieceBytes = 1024;
// Level handed out for a channel that is on; callers only test it for 0.
constexpr unsigned kLevelOn = 1;

struct ChannelSetting {
    unsigned channel;
    bool on;
};

struct LogState {
    std::mutex lock;
    bool env_read = false;
    bool all_on = false;  // CLOG_CHANNELS held "*"
    std::vector<ChannelSetting> settings;
    FILE* stream = nullptr;    // set_stream; not owned
    FILE* env_file = nullptr;  // CLOG_FILE, opened on first use, kept open
    bool env_file_tried = false;
    bool capturing = false;
    std::string captured;
    std::string unfinished;  // the start of a line whose newline has not come
    ~LogState();
};

LogState& state() {
    static LogState s;
    return s;
}

void set_locked(LogState& s, unsigned channel, bool on) {
    for (ChannelSetting& c : s.settings) {
        if (c.channel == channel) {
            c.on = on;
            return;
        }
    }
    s.settings.push_back({channel, on});
}

// CLOG_CHANNELS: comma-separated four-character codes; "*" switches every
// channel on. Blanks around a code are ignored, anything else malformed too.
void read_env_locked(LogState& s) {
    if (s.env_read) return;
    s.env_read = true;
    const char* env = std::getenv("CLOG_CHANNELS");
    if (!env) return;
    const char* p = env;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* start = p;
        while (*p && *p != ',') ++p;
        const char* end = p;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
        const std::size_t n = std::size_t(end - start);
        if (n == 1 && *start == '*') {
            s.all_on = true;
        } else if (n == 4) {
            unsigned code = 0;
            for (std::size_t i = 0; i < 4; ++i) code = (code << 8) | unsigned(uint8_t(start[i]));
            set_locked(s, code, true);
        }
        if (*p == ',') ++p;
    }
}

FILE* sink_locked(LogState& s) {
    if (s.stream) return s.stream;
    if (!s.env_file_tried) {
        s.env_file_tried = true;
        const char* path = std::getenv("CLOG_FILE");
        if (path && *path) {
            // Append mode and no buffering: every piece is one write at the
            // end of the file, so processes sharing the file (and a process
            // that crashes) keep their lines whole and in order.
            s.env_file = std::fopen(path, "ab");
            if (s.env_file) std::setvbuf(s.env_file, nullptr, _IONBF, 0);
        }
    }
    return s.env_file ? s.env_file : stderr;
}

void write_out_locked(LogState& s, const char* text, std::size_t n) {
    if (n == 0) return;
    FILE* out = sink_locked(s);
    std::fwrite(text, 1, n, out);
    std::fflush(out);
}

void write_unfinished_locked(LogState& s) {
    write_out_locked(s, s.unfinished.data(), s.unfinished.size());
    s.unfinished.clear();
}

LogState::~LogState() {
    // Exit without the line's end: better the start of a line than nothing.
    if (!capturing) write_unfinished_locked(*this);
}

// Writes every line the piece ends, with what was waiting before it, in one
// write; keeps what follows the piece's last newline.
void write_piece(const char* text, std::size_t n) {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.capturing) {
        s.captured.append(text, n);
        return;
    }
    std::size_t whole = n;
    while (whole > 0 && text[whole - 1] != '\n') --whole;
    if (whole == 0) {
        s.unfinished.append(text, n);
        return;
    }
    if (s.unfinished.empty()) {
        write_out_locked(s, text, whole);
    } else {
        s.unfinished.append(text, whole);
        write_unfinished_locked(s);
    }
    s.unfinished.assign(text + whole, n - whole);
}

}  // namespace

unsigned _CLFilter(unsigned channel) {
    if (channel == kChannelERRR) return kLevelOn;
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    read_env_locked(s);
    for (const ChannelSetting& c : s.settings) {
        if (c.channel == channel) return c.on ? kLevelOn : 0;
    }
    return s.all_on ? kLevelOn : 0;
}

void _CLog(unsigned, unsigned, const char* format, ...) {
    if (!format) return;
    char small[kStackPieceBytes];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        // The arguments cannot be formatted (an unconvertible wide string):
        // the bare format is the most faithful text left.
        va_end(again);
        write_piece(format, std::strlen(format));
        return;
    }
    const std::size_t len = std::size_t(n);
    if (len < sizeof small) {
        va_end(again);
        write_piece(small, len);
        return;
    }
    char* big = static_cast<char*>(std::malloc(len + 1));
    if (!big) {
        va_end(again);
        static const char kCut[] = "...[log piece cut: out of memory]\n";
        write_piece(small, sizeof small - 1);
        write_piece(kCut, sizeof kCut - 1);
        return;
    }
    std::vsnprintf(big, len + 1, format, again);
    va_end(again);
    write_piece(big, len);
    std::free(big);
}

namespace fs_log {

void set_channel(unsigned channel, bool on) {
    if (channel == kChannelERRR) return;
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    read_env_locked(s);
    set_locked(s, channel, on);
}

void set_stream(FILE* stream) {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    write_unfinished_locked(s);  // where it was begun
    s.stream = stream;
}

Capture::Capture() {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.capturing = true;
    s.captured.clear();
}

Capture::~Capture() {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.capturing = false;
    s.captured.clear();
    s.captured.shrink_to_fit();
}

const std::string& Capture::text() const {
    return state().captured;
}

}  // namespace fs_log
