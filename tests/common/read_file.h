// read_file.h - a whole file's bytes, for tests that compare what a program
// wrote.
//
// Contract: ReadFile(path) gives every byte of the file, as they are; an
// empty string when it is missing or unreadable (callers that must tell the
// two apart check the file first).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace test_files {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace test_files
