// call_trace.h - one log line per library call, written as the call itself:
//     fs::add_source("D:\Game\HM/data0.pak", 1)
//     CreateGame("Game", instance, 1, "HM")
// Strings stand in double quotes as given, except that their control bytes are
// escaped (support/log_text.h) so that a line stays one line; a null pointer
// shows as null, numbers in decimal, booleans as true/false, other tokens bare.
// Each line ends in "\n" and is one _CLFilter/_CLog pair on the line's channel;
// nothing is built while the channel is off.
//
// Self is the library's own line class (CRTP), so that it can add argument
// kinds of its own and still chain.
#pragma once

#include <string>

#include "imports/filesystem_api.h"
#include "support/log_text.h"

namespace call_trace {

template <typename Self>
class Line {
public:
    Line(unsigned channel, const char* call) : channel_(channel), level_(_CLFilter(channel)) {
        if (!level_) return;
        line_ = call;
        line_ += '(';
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Self& text(const char* s) {
        if (!s) return word("null");
        if (separate()) {
            line_ += '"';
            append_log_text(line_, s);
            line_ += '"';
        }
        return self();
    }
    Self& number(long long n) {
        if (separate()) line_ += std::to_string(n);
        return self();
    }
    Self& flag(bool b) { return word(b ? "true" : "false"); }
    // A bare token such as a handle's name.
    Self& word(const char* token) {
        if (separate()) line_ += token;
        return self();
    }
    // Closes the bracket and writes the line.
    void write() {
        if (!level_) return;
        line_ += ")\n";
        _CLog(channel_, level_, "%s", line_.c_str());
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
    // False while the channel is off; otherwise adds ", " after the first argument.
    bool separate() {
        if (!level_) return false;
        if (!first_) line_ += ", ";
        first_ = false;
        return true;
    }

    unsigned channel_;
    unsigned level_;
    bool first_ = true;
    std::string line_;
};

}  // namespace call_trace
