// tree_bytes.h - the binary form of a keyword list as bytes in memory, for the
// fuzz targets' round-trip checks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "parser/parse_tree.h"

inline std::vector<unsigned char> TreeBytes(const CBLPARSE_KEYWORD* list) {
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (list) list->WriteBinary(f);
    std::fclose(f);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}
