// trace.h - the 'FSYS' channel: one line per library call, written as the
// call itself (format in call_trace.h), e.g.
//     fs::add_source("D:\Game\HM/data0.pak", 1)
//     fs::init("C:\x\HM\out", 5, "out/cache", false, true)
// Only writes: a line changes nothing the library does.
#pragma once

#include "platform/standins/call_trace/call_trace.h"

namespace fs_trace {

constexpr unsigned kChannelFSYS = 0x46535953u;  // 'FSYS'

class Line : public call_trace::Line<Line> {
public:
    explicit Line(const char* call) : call_trace::Line<Line>(kChannelFSYS, call) {}
};

}  // namespace fs_trace
