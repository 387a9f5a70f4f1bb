// binary_form.h - the binary form of a keyword list as bytes in memory.
//
// Contract: TreeBytes(list) runs list->WriteBinary into a memory stream and
// hands back every byte it wrote; a null list gives no bytes. For tests and
// fuzz targets that compare the exact bytes or read them back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cblparse/cblparse.h"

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
