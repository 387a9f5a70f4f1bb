// variables.h - the variables that cblparse hands to the parser from its
// command line, and the five callbacks that answer for them.
//
// Contract:
// - A callback answers true only for a name given for its own type, compared
//   byte for byte, and then writes its whole output. When it answers false it
//   leaves the output untouched (the parser's preset stays).
// - A float given as NAME answers for any member; one given as NAME.M answers
//   only for member M and is preferred over NAME when both are given. A later
//   option for the same name (and member) replaces an earlier one.
// - String values hold at most kMaxStringVariableLength bytes, so that they fit
//   the parser's 256-byte value buffer with its NUL.
// - The table is what `varlist` points to; the callbacks read it and never keep
//   anything.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>

#include "cblparse/cblparse.h"

constexpr std::size_t kMaxStringVariableLength = kStringVariableSize - 1;

struct VariableTable {
    std::map<std::string, int> ints;
    // Keyed by name and member; member 0 answers for every member.
    std::map<std::pair<std::string, char>, float> floats;
    std::map<std::string, std::array<float, 3>> vec3s;
    std::map<std::string, std::array<float, 4>> vec4s;
    std::map<std::string, std::string> strings;

    bool empty() const {
        return ints.empty() && floats.empty() && vec3s.empty() && vec4s.empty() && strings.empty();
    }
};

// The five callbacks over a VariableTable passed as `varlist`.
CBLPARSE_CALLBACKS VariableCallbacks();
