// binary_dump.cpp - WriteBinary: a keyword list in the tagged binary form.
#include <cstring>

#include "cblparse/cblparse.h"
#include "parser/binary_format.h"
#include "parser/parser_limits.h"

namespace {

// Stages small items so a node costs a few fwrite calls, not one per word.
class Writer {
public:
    explicit Writer(FILE* stream) : stream_(stream) {}
    ~Writer() { Flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Little-endian whatever the host; through a local pointer and one count
    // update, so the compiler can make the four byte stores one.
    void Word(uint32_t v) {
        if (used_ + 4 > sizeof buffer_) Flush();
        unsigned char* const at = buffer_ + used_;
        at[0] = static_cast<unsigned char>(v);
        at[1] = static_cast<unsigned char>(v >> 8);
        at[2] = static_cast<unsigned char>(v >> 16);
        at[3] = static_cast<unsigned char>(v >> 24);
        used_ += 4;
    }
    void Int(int32_t v) { Word(static_cast<uint32_t>(v)); }
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Word(bits);
    }
    void Bytes(const char* p, std::size_t n) {
        if (n > sizeof buffer_ - used_) {
            Flush();
            if (n > sizeof buffer_) {
                std::fwrite(p, 1, n, stream_);
                return;
            }
        }
        std::memcpy(buffer_ + used_, p, n);
        used_ += n;
    }
    // A length word and the bytes; null counts as empty.
    void Text(const char* s) {
        const std::size_t n = s ? std::strlen(s) : 0;
        Int(static_cast<int32_t>(n));
        if (n) Bytes(s, n);
    }
    void Flush() {
        if (used_) std::fwrite(buffer_, 1, used_, stream_);
        used_ = 0;
    }

private:
    FILE* stream_;
    unsigned char buffer_[kBinaryStageSize];
    std::size_t used_ = 0;
};

// parameter = type-code payload name.
void WriteParam(Writer& out, const CBLPARSE_PARAM& p) {
    out.Int(p.type);
    switch (p.type) {
        case INT:
            out.Int(static_cast<const CBLPARSE_INT&>(p).value);
            break;
        case FLOAT:
            out.Float(static_cast<const CBLPARSE_FLOAT&>(p).value);
            break;
        case STRING:
            out.Text(static_cast<const CBLPARSE_STRING&>(p).value);
            break;
        case VEC3: {
            const auto& v = static_cast<const CBLPARSE_VEC3&>(p);
            out.Float(v.x), out.Float(v.y), out.Float(v.z);
            break;
        }
        case VEC4: {
            const auto& v = static_cast<const CBLPARSE_VEC4&>(p);
            out.Float(v.x), out.Float(v.y), out.Float(v.z), out.Float(v.w);
            break;
        }
    }
    out.Text(p.name);
}

// list = node { node } end-tag, node = keyword-tag name { parameter }
// [ children-tag list ] (binary_format.h). Siblings in a loop; recursion only
// for children.
void WriteList(Writer& out, const CBLPARSE_KEYWORD* node) {
    for (; node; node = node->next) {
        out.Int(kTagKeyword);
        out.Text(node->name);
        for (const CBLPARSE_PARAM* p = node->params; p; p = p->next) WriteParam(out, *p);
        if (node->child) {
            out.Int(kTagChildren);
            WriteList(out, node->child);
        }
    }
    out.Int(kTagEnd);
}

}  // namespace

void CBLPARSE_KEYWORD::WriteBinary(FILE* stream) const {
    Writer out(stream);
    WriteList(out, this);
}
