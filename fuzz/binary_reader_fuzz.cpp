// Fuzzes the binary-form reader: any bytes either fail cleanly or read into a
// list that writes back exactly the bytes it came from.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cblparse/cblparse.h"
#include "tests/common/binary_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BinaryReadResult r = ReadBinary(data, size);
    if (!r.ok) {
        if (r.list || !r.error || r.offset > size) std::abort();
        return 0;
    }
    if (r.list) {
        const std::vector<unsigned char> bytes = TreeBytes(r.list);
        if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0) std::abort();
        delete r.list;
    }
    return 0;
}
