// error_line.cpp - formatting and escaping one error line of the library.
#include "platform/standins/filesystem/error_line.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "imports/filesystem_api.h"
#include "support/log_text.h"

namespace fs_log {

void error_line(const char* format, ...) {
    // Level 0 ends the call before any formatting is done.
    const unsigned level = _CLFilter(kChannelERRR);
    if (!level) return;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? std::size_t(n) : 0, '\0');
    // The extra byte is the string's own terminator: "abc" gives n = 3 and a bound of 4.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    std::string line = "[filesystem] ";
    append_log_text(line, text);
    line += '\n';
    // Passed as an argument, so a '%' in a path is not read as a format.
    _CLog(kChannelERRR, level, "%s", line.c_str());
}

}  // namespace fs_log
