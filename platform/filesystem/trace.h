// trace.h - the 'FSYS' channel: one line per library call, written as the
// call itself, e.g.
//     fs::add_source("D:\Game\HM/data0.pak", 1)
//     fs::init("C:\x\HM\out", 5, "out/cache", false, true)
// Strings stand in double quotes exactly as given (no escaping; a null
// pointer shows as null without quotes), numbers in decimal, booleans as
// true/false; each line ends in "\n" and is one _CLog piece.
#pragma once

#include <string>

namespace fs_trace {

constexpr unsigned kChannelFSYS = 0x46535953u;  // 'FSYS'

class Line {
public:
    // Nothing is built when the channel is off.
    explicit Line(const char* call);
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Line& text(const char* s);
    Line& number(long long n);
    Line& flag(bool b);
    // Closes the bracket and writes the line.
    void write();

private:
    void separate();
    unsigned level_;
    bool first_ = true;
    std::string line_;
};

}  // namespace fs_trace
