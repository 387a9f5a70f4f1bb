// binary_reader.cpp - untrusted bytes back into a keyword list.
#include "cblparse/cblparse.h"

#include <cstdint>
#include <cstring>

#include "parser/binary_format.h"
#include "parser/parse_heap.h"
#include "parser/parser_limits.h"

namespace {

// A cursor over bytes it does not own. pos_ never passes size_, so size_ - pos_ is the count of
// bytes left and cannot wrap. The first failure is kept, and callers unwind on it.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    bool Failed() const { return error_ != nullptr; }
    const char* Error() const { return error_; }
    std::size_t Offset() const { return pos_; }
    bool AtEnd() const { return pos_ == size_; }

    // Keeps the first message, the one nearest the cause, and returns false so that a check can
    // fail and return in one statement. Only the pointer is stored, so the message must outlive
    // the reader; literals do.
    bool Fail(const char* message) {
        if (!error_) error_ = message;
        return false;
    }

    bool Word(int32_t* out) {
        if (size_ - pos_ < 4) return Fail("truncated: a 32-bit word is cut off");
        const unsigned char* p = data_ + pos_;
        *out = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                    uint32_t(p[3]) << 24);
        pos_ += 4;
        return true;
    }
    bool Float(float* out) {
        int32_t bits;
        if (!Word(&bits)) return false;
        // The bits are copied, not converted, so every pattern is accepted, NaN and infinities
        // included.
        std::memcpy(out, &bits, sizeof *out);
        return true;
    }
    // A length word and that many bytes, checked: at most `max` bytes, no NUL.
    bool Text(const unsigned char** bytes, std::size_t* length, std::size_t max) {
        int32_t n;
        if (!Word(&n)) return false;
        if (n < 0) return Fail("negative text length");
        if (std::size_t(n) > max) return Fail("text longer than its field");
        // The length word is already consumed here. A length of 5 read at offset 8 with 3 bytes
        // after it fails with the offset at 12, not 8.
        if (std::size_t(n) > size_ - pos_) return Fail("truncated: text runs past the end");
        // Texts end up NUL-terminated in the tree; a NUL inside one would silently shorten it
        // there.
        if (std::memchr(data_ + pos_, 0, std::size_t(n))) return Fail("NUL byte inside a text");
        *bytes = data_ + pos_;
        *length = std::size_t(n);
        pos_ += std::size_t(n);
        return true;
    }
    // A text as a fresh NUL-terminated heap block (null for empty), or failure.
    bool HeapText(char** out, std::size_t max) {
        const unsigned char* bytes;
        std::size_t n;
        *out = nullptr;
        if (!Text(&bytes, &n, max)) return false;
        if (n == 0) return true;
        auto* block = parse_alloc_array<char>(n + 1);
        if (!block) return Fail("out of memory");
        std::memcpy(block, bytes, n);
        block[n] = 0;
        *out = block;
        return true;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    const char* error_ = nullptr;
};

// type-code payload name-length [name-bytes]; the type word is already read.
CBLPARSE_PARAM* ReadParam(Reader& in, int32_t type) {
    CBLPARSE_PARAM* p = nullptr;
    switch (type) {
        case INT: {
            int32_t v;
            if (!in.Word(&v)) return nullptr;
            p = new CBLPARSE_INT(nullptr, v);
            break;
        }
        case FLOAT: {
            float v;
            if (!in.Float(&v)) return nullptr;
            p = new CBLPARSE_FLOAT(nullptr, 0, v);
            break;
        }
        case STRING: {
            char* text;
            if (!in.HeapText(&text, kMaxBinaryTextLength)) return nullptr;
            // A length of 0 stands for both an empty text and none; read it as
            // the empty text, which scripts write far more often than a tree
            // holds none, and which writes back the same bytes.
            p = new CBLPARSE_STRING(nullptr, text ? text : "");
            // The constructor was given a non-null text, so a null value means its copy could not
            // be made. That is turned into a null p and reported as out of memory below.
            const bool lost = p && !static_cast<CBLPARSE_STRING*>(p)->value;
            parse_free(text);
            if (lost) {
                delete p;
                p = nullptr;
            }
            break;
        }
        case VEC3: {
            float x, y, z;
            if (!in.Float(&x) || !in.Float(&y) || !in.Float(&z)) return nullptr;
            p = new CBLPARSE_VEC3(nullptr, x, y, z);
            break;
        }
        case VEC4: {
            float x, y, z, w;
            if (!in.Float(&x) || !in.Float(&y) || !in.Float(&z) || !in.Float(&w)) return nullptr;
            p = new CBLPARSE_VEC4(nullptr, x, y, z, w);
            break;
        }
        default:
            in.Fail("unknown parameter type code");
            return nullptr;
    }
    if (!p) {
        in.Fail("out of memory");
        return nullptr;
    }
    char* name;
    if (!in.HeapText(&name, kMaxBinaryTextLength)) {
        delete p;
        return nullptr;
    }
    // The block is handed over, not copied, so it is not freed here. An empty name stays null.
    p->name = name;
    return p;
}

// list = node { node } end-tag; `tag` is the word already read in front of it.
// Returns the list (null when empty or on failure; check in.Failed()).
CBLPARSE_KEYWORD* ReadList(Reader& in, int32_t tag, int depth) {
    // Each level of children is one recursive call, so this bound limits the stack that nested
    // input can use.
    if (depth > kMaxBinaryDepth) {
        in.Fail("children nested too deeply");
        return nullptr;
    }
    CBLPARSE_KEYWORD* head = nullptr;
    CBLPARSE_KEYWORD* tail = nullptr;
    // `tag` always holds the word read but not yet acted on, and it decides the next step. For 16,
    // 1, "a", 0, 7, 0, -1 the node is named "a", type 0 reads an INT of 7 with an empty name, and
    // -1 ends both loops at offset 25.
    while (tag == kTagKeyword) {
        auto* node = new CBLPARSE_KEYWORD;
        if (!node) {
            in.Fail("out of memory");
            break;
        }
        (tail ? tail->next : head) = node;
        // The node is linked before its contents are read, so that a failure halfway leaves it
        // within reach of the delete of `head` below.
        tail = node;

        const unsigned char* name;
        std::size_t length;
        // One byte of the name array is kept for the NUL written below.
        if (!in.Text(&name, &length, kIdentifierSize - 1)) break;
        std::memcpy(node->name, name, length);
        node->name[length] = 0;

        CBLPARSE_PARAM* last = nullptr;
        if (!in.Word(&tag)) break;
        while (tag >= INT && tag <= VEC4) {
            CBLPARSE_PARAM* p = ReadParam(in, tag);
            if (!p) break;
            (last ? last->next : node->params) = p;
            last = p;
            if (!in.Word(&tag)) break;
        }
        // A break in the parameter loop leaves only that loop; this test carries the failure out
        // of the node loop too.
        if (in.Failed()) break;
        if (tag == kTagChildren) {
            int32_t first;
            if (!in.Word(&first)) break;
            // No children are written as no children tag at all, so an end tag directly after it
            // is refused rather than read as an empty list.
            if (first != kTagKeyword) {
                in.Fail("a child list must begin with a keyword");
                break;
            }
            node->child = ReadList(in, first, depth + 1);
            if (in.Failed()) break;
            // The recursive call consumed the child list's own end tag. The next word belongs to
            // this level again: a sibling's keyword tag or this list's end.
            if (!in.Word(&tag)) break;
        }
    }
    // Also catches a known tag in the wrong place, such as a second children tag after a child
    // list. A failed read leaves `tag` stale, hence the test for failure first.
    if (!in.Failed() && tag != kTagEnd) in.Fail("unknown tag");
    if (in.Failed()) {
        delete head;
        return nullptr;
    }
    return head;
}

}  // namespace

BinaryReadResult ReadBinary(const unsigned char* data, std::size_t size) {
    BinaryReadResult result;
    Reader in(data, size);
    // No bytes at all count as an empty list, just as a lone end tag does: ok with a null list.
    if (size == 0) {
        result.ok = true;
        return result;
    }
    int32_t tag;
    CBLPARSE_KEYWORD* list = nullptr;
    if (in.Word(&tag)) {
        if (tag == kTagKeyword || tag == kTagEnd) {
            list = ReadList(in, tag, 0);
        } else {
            in.Fail("a list must begin with a keyword or the end tag");
        }
    }
    // A complete list followed by more bytes is refused whole, and the offset names the first
    // extra byte. After an earlier failure `list` is already null, since ReadList deletes what it
    // built.
    if (!in.Failed() && !in.AtEnd()) {
        delete list;
        list = nullptr;
        in.Fail("bytes after the end of the list");
    }
    result.ok = !in.Failed();
    result.error = in.Error();
    result.offset = in.Offset();
    result.list = list;
    return result;
}
