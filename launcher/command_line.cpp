// command_line.cpp - the argument table and the options "ini=", "gn=", "pre=".
#include "launcher/command_line.h"

#include <cstring>

#include "launcher/bounded_text.h"
#include "launcher/launcher_log.h"

// Turns the module path and the raw argument string into NUL-terminated entries packed one after
// another in g_ArgBuffer, with g_Argv pointing at them, then scans those entries for options.
// ReadCommandLineOptions sets the defaults first, runs the split, and lets matching entries
// replace them. Another split refills the same buffer from its start, so a config file name taken
// from an entry lasts only until then.
char g_ArgBuffer[kArgBufferSize];
char* g_Argv[kMaxArgs];
int g_Argc;

namespace {

bool IsArgumentSeparator(char c) {
    return c == ' ' || c == '\t';
}

// The text after `prefix` when `entry` starts with it (case-sensitive), else null.
const char* SkipPrefix(const char* entry, const char* prefix) {
    return StartsWith(entry, prefix) ? entry + std::strlen(prefix) : nullptr;
}

// How many arguments start at or after `p`, for the log line.
int CountArguments(const char* p) {
    int n = 0;
    while (*p) {
        while (IsArgumentSeparator(*p)) ++p;
        // Trailing separators lead here and must not count as one more argument.
        if (!*p) break;
        ++n;
        while (*p && !IsArgumentSeparator(*p)) ++p;
    }
    return n;
}

}  // namespace

void SplitCommandLine(HINSTANCE instance, const char* arguments) {
    DWORD length = GetModuleFileNameA(instance, g_ArgBuffer, kModulePathLimit);
    // A cut module path may come without its NUL (older Windows): end it here.
    if (length >= kModulePathLimit) length = kModulePathLimit - 1;
    // A failed query gives length 0, which leaves entry 0 as an empty string and starts the
    // arguments at offset 1.
    g_ArgBuffer[length] = '\0';
    g_Argv[0] = g_ArgBuffer;
    g_Argc = 1;

    std::size_t at = std::size_t(length) + 1;
    const char* p = arguments ? arguments : "";
    while (*p) {
        if (IsArgumentSeparator(*p)) {
            ++p;
            continue;
        }
        const char* start = p;
        while (*p && !IsArgumentSeparator(*p)) ++p;
        const std::size_t n = std::size_t(p - start);
        // The extra 1 is the argument's NUL: with 10 bytes left, 9 characters fit and 10 do not.
        // Each accepted argument keeps at within kArgBufferSize, so the unsigned subtraction does
        // not wrap.
        if (g_Argc >= kMaxArgs || n + 1 > kArgBufferSize - at) {
            LogLauncherError(
                "the argument table is full; %d argument(s) from \"%.*s\" on are not taken",
                CountArguments(start), int(n), start);
            return;
        }
        std::memcpy(g_ArgBuffer + at, start, n);
        g_ArgBuffer[at + n] = '\0';
        g_Argv[g_Argc++] = g_ArgBuffer + at;
        at += n + 1;
    }
}

void ReadCommandLineOptions(RunState& state) {
    state.game_name = kDefaultGameName;
    state.extra_data_folder = nullptr;
    state.config_file_name = kDefaultConfigFile;
    SplitCommandLine(state.instance, state.arguments);

    for (int i = 0; i < g_Argc; ++i) {
        const char* entry = g_Argv[i];
        if (const char* name = SkipPrefix(entry, "ini=")) {
            state.config_file_name = name;
        } else if (const char* game = SkipPrefix(entry, "gn=")) {
            // The pointer moves only after a successful copy, and a refused copy leaves the buffer
            // alone, so an earlier name survives.
            if (ComposeText(state.game_name_buffer, {game}))
                state.game_name = state.game_name_buffer;
            else
                LogLauncherError("game name \"%s\" is too long, not taken", game);
        } else if (const char* extra = SkipPrefix(entry, "pre=")) {
            if (ComposeText(state.extra_data_buffer, {extra}))
                state.extra_data_folder = state.extra_data_buffer;
            else
                LogLauncherError("extra data folder \"%s\" is too long, not taken", extra);
        }
    }
    // A bare "gn=" composes an empty text, which fits and ends up here.
    if (state.game_name[0] == '\0') state.game_name = "Engine";
}
