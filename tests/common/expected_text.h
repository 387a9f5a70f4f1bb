// expected_text.h - building the texts a test expects: a piece repeated, and
// placeholders such as "{W}" filled in.
//
// Contract: pure functions on strings. Fill replaces every occurrence of the
// placeholder, left to right, and does not look into what it put in.
#pragma once

#include <cstddef>
#include <string>

namespace expected_text {

inline std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

inline std::string Fill(std::string text, const std::string& placeholder,
                        const std::string& value) {
    for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos;) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
    }
    return text;
}

}  // namespace expected_text
