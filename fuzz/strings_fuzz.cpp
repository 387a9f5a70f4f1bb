// Fuzzes the string records against std::string as a model: the input is a
// script of operations and their operands.
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/code_page.h"
#include "support/string_base.h"

namespace {

// Plays up to 32 operations, decoded from the input front to back, on one record and its
// std::string model. Resizing changes both and reserving touches only the record, while the other
// operations leave both alone and free the temporary records they make. Once the input runs out,
// operands read as zero or empty text, so a step may start on the last byte.
struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() { return n ? (--n, *p++) : 0; }
    uint32_t Small() { return Byte() % 64; }
    std::string Text() {
        // A byte of 70 asks for 70 % 64 = 6 characters; with 4 left, the text gets 4.
        size_t len = Small();
        if (len > n) len = n;
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len, n -= len;
        for (char& c : s)
            if (!c) c = 'x';  // C strings: no NUL inside
        return s;
    }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckSame(const string_base& s, const std::string& model) {
    Check(s.length == model.size());
    Check(s.length <= s.capacity);
    // A record without data must stand for empty text, and memcmp must not see its null pointer.
    if (!s.data) {
        Check(model.empty());
        return;
    }
    Check(std::memcmp(s.data, model.data(), model.size()) == 0 && s.data[s.length] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    std::string model = in.Text();
    string_base s(model.c_str());
    CheckSame(s, model);
    for (int step = 0; step < 32 && in.n; ++step) {
        switch (in.Byte() % 6) {
            case 0: {
                const uint32_t n = in.Small();
                s.resize(n);
                // Growth must be zero-filled: going from 4 to 10 expects six zero bytes.
                model.resize(n, '\0');
                CheckSame(s, model);
                break;
            }
            case 1: {
                s.reserve(in.Small());
                CheckSame(s, model);
                break;
            }
            case 2: {
                const std::string needle = in.Text();
                // An empty model would find an empty needle at 0, but the record must answer -1
                // there.
                const size_t at = model.empty() ? std::string::npos : model.find(needle);
                // The text may hold zeros after a resize; the record searches
                // all `length` bytes like the model does.
                Check(s.find(needle.c_str()) == (at == std::string::npos ? -1 : int32_t(at)));
                break;
            }
            case 3: {
                const std::string tail = in.Text();
                string_base joined = concat(s, tail.c_str());
                CheckSame(joined, model + tail);
                string_free(joined);
                break;
            }
            case 4: {
                const uint32_t start = in.Small();
                uint32_t count = in.Small();
                // Small gives at most 63, so that value is traded for the whole rest and plain
                // counts run from 0 to 62.
                if (count == 63) count = kWholeRest;
                string_base part = substr(s, start, count);
                // std::string::substr throws when start is past the end, so the empty result is
                // chosen first. With 5 characters, start 3 and count 10 expect the last 2.
                const std::string expected =
                    start >= model.size()
                        ? ""
                        : model.substr(start, count == kWholeRest ? std::string::npos : count);
                CheckSame(part, expected);
                // A substring that has data must be allocated without spare capacity.
                Check(!part.data || part.length == part.capacity);
                string_free(part);
                break;
            }
            case 5: {
                const std::string text = in.Text();
                wstring_base wide = ansi_to_wide(text.c_str());
                string_base back = wide_to_ansi(wide.c_str());
                // Valid UTF-8 must survive the round trip.
                wstring_base again = ansi_to_wide(back.c_str());
                Check(again.length == wide.length);
                string_free(back);
                wstring_free(wide);
                wstring_free(again);
                break;
            }
        }
    }
    string_free(s);
    return 0;
}
