// trace.cpp - builds and writes the 'FSYS' call lines.
#include "trace.h"

#include "filesystem_api.h"

namespace fs_trace {

// Builds one call line in memory and logs it in a single piece. The constructor stores the
// filter's level, and zero turns the argument methods and write() into no-ops; otherwise arguments
// append in call order until write() closes the line.
Line::Line(const char* call) : level_(_CLFilter(kChannelFSYS)) {
    if (!level_) return;
    line_ = call;
    line_ += '(';
}

void Line::separate() {
    if (!first_) line_ += ", ";
    first_ = false;
}

Line& Line::text(const char* s) {
    if (!level_) return *this;
    separate();
    if (!s) {
        line_ += "null";
        return *this;
    }
    line_ += '"';
    line_ += s;
    line_ += '"';
    return *this;
}

Line& Line::number(long long n) {
    if (!level_) return *this;
    separate();
    line_ += std::to_string(n);
    return *this;
}

Line& Line::flag(bool b) {
    if (!level_) return *this;
    separate();
    line_ += b ? "true" : "false";
    return *this;
}

void Line::write() {
    if (!level_) return;
    line_ += ")\n";
    // The line goes through "%s" because a path in it may hold percent signs.
    _CLog(kChannelFSYS, level_, "%s", line_.c_str());
}

}  // namespace fs_trace
