// Fuzzes the launcher's reading of its command line: the argument table, the
// options "ini=", "gn=", "pre=", the base directory with "--wd" and
// "-game_dir=", and the write directory under it.
//
// Input: the argument string (up to its first NUL, as the platform hands it).
//
// Properties: no crash, leak or overflow; the table holds exactly the leading
// arguments of a plain split, each whole, and stops only at an argument that
// does not fit; the options are those of a model over the same arguments;
// every directory buffer ends inside its 260 bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/directories.h"
#include "platform/standins/filesystem/log_control.h"
#include "fuzz/quiet_log.h"
#include "launcher/run_state.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool EndsInside(const char* buffer, std::size_t size) {
    return std::memchr(buffer, '\0', size) != nullptr;
}

// The arguments as a plain split at blanks and tabs would give them.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

void CheckTable(const std::string& line) {
    const std::vector<std::string> words = Split(line);
    Check(g_Argc >= 1 && g_Argc <= kMaxArgs);
    Check(g_Argv[0] == g_ArgBuffer && EndsInside(g_ArgBuffer, kModulePathLimit));
    std::size_t used = std::strlen(g_ArgBuffer) + 1;
    for (int i = 1; i < g_Argc; ++i) {
        Check(g_Argv[i] == g_ArgBuffer + used);
        Check(std::size_t(i - 1) < words.size() && words[std::size_t(i - 1)] == g_Argv[i]);
        used += words[std::size_t(i - 1)].size() + 1;
        Check(used <= kArgBufferSize);
    }
    // Stopped early only at an argument that does not fit.
    const std::size_t taken = std::size_t(g_Argc - 1);
    if (taken < words.size())
        Check(g_Argc == kMaxArgs || used + words[taken].size() + 1 > kArgBufferSize);
}

void CheckOptions(const RunState& state) {
    std::string config = kDefaultConfigFile, game = kDefaultGameName;
    const char* extra = nullptr;
    std::string extra_text;
    for (int i = 0; i < g_Argc; ++i) {
        const std::string entry = g_Argv[i];
        if (entry.rfind("ini=", 0) == 0) {
            config = entry.substr(4);
        } else if (entry.rfind("gn=", 0) == 0) {
            if (entry.size() - 3 < kPathSize) game = entry.substr(3);
        } else if (entry.rfind("pre=", 0) == 0) {
            if (entry.size() - 4 < kPathSize) extra = "", extra_text = entry.substr(4);
        }
    }
    if (game.empty()) game = "Engine";
    Check(config == state.config_file_name);
    Check(game == state.game_name);
    Check((extra == nullptr) == (state.extra_data_folder == nullptr));
    if (extra) Check(extra_text == state.extra_data_folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The platform hands a C string: it ends at the first NUL.
    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(std::strlen(line.c_str()));

    RunState state;
    state.arguments = line.data();
    ReadCommandLineOptions(state);
    CheckTable(line);
    CheckOptions(state);

    FindExecutableDirectory(state);
    FindBaseDirectory(state);
    Check(EndsInside(state.executable_dir, kPathSize) && EndsInside(state.base_dir, kPathSize));
    const std::size_t at = line.find("-game_dir=");
    if (at != std::string::npos) {
        std::string value = line.substr(at + 10);
        value.resize(std::min(value.find(' '), value.size()));
        if (value.size() < kPathSize) Check(value == state.base_dir);
    }
    ChooseWriteDirectory(state);
    Check(EndsInside(state.write_dir, kPathSize) && state.write_dir_mode == kWriteDirUnderBase);
    string_free(state.argument_copy);
    return 0;
}
