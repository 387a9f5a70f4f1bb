// binary_dump.cpp - WriteBinary: a keyword list in the tagged binary form.
#include <cstring>

#include "cblparse/cblparse.h"
#include "parser/binary_format.h"
#include "parser/parser_limits.h"

namespace {

// Little-endian whatever the host, at `at`; past the word.
inline unsigned char* PutWord(unsigned char* at, uint32_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
    return at + 4;
}

inline unsigned char* PutFloat(unsigned char* at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return PutWord(at, bits);
}

// Stages small items so a node costs a few fwrite calls, not one per word.
// An item asks for room once and fills it through a local pointer: stores
// through a byte pointer could alias the writer's count, which would then be
// reloaded and stored word by word.
class Writer {
public:
    // The most one Room may ask for.
    static constexpr std::size_t kMaxRoom = 64;
    static_assert(kBinaryStageSize >= kMaxRoom);

    explicit Writer(FILE* stream) : stream_(stream) {}
    ~Writer() { Flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Where `n` bytes (at most kMaxRoom) go, flushed first when they do not
    // fit; Done with the end of what was put there.
    unsigned char* Room(std::size_t n) {
        if (n > sizeof buffer_ - used_) Flush();
        return buffer_ + used_;
    }
    void Done(const unsigned char* end) { used_ = std::size_t(end - buffer_); }

    void Int(int32_t v) { Done(PutWord(Room(4), static_cast<uint32_t>(v))); }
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

// parameter = type-code payload name. All but strings and named values (a
// '%' reference's) go in one room: type, at most four floats, an empty name.
void WriteParam(Writer& out, const CBLPARSE_PARAM& p) {
    if (p.type == STRING) {
        out.Int(p.type);
        out.Text(static_cast<const CBLPARSE_STRING&>(p).value);
        out.Text(p.name);
        return;
    }
    unsigned char* at = PutWord(out.Room(24), static_cast<uint32_t>(p.type));
    switch (p.type) {
        case INT:
            at = PutWord(at, static_cast<uint32_t>(static_cast<const CBLPARSE_INT&>(p).value));
            break;
        case FLOAT:
            at = PutFloat(at, static_cast<const CBLPARSE_FLOAT&>(p).value);
            break;
        case STRING:
            break;
        case VEC3: {
            const auto& v = static_cast<const CBLPARSE_VEC3&>(p);
            at = PutFloat(PutFloat(PutFloat(at, v.x), v.y), v.z);
            break;
        }
        case VEC4: {
            const auto& v = static_cast<const CBLPARSE_VEC4&>(p);
            at = PutFloat(PutFloat(PutFloat(PutFloat(at, v.x), v.y), v.z), v.w);
            break;
        }
    }
    if (!p.name) return out.Done(PutWord(at, 0));
    out.Done(at);
    out.Text(p.name);
}

// keyword-tag name: the name's array copied whole into the room (a fixed
// size, so no call), the count moved past its text only.
void WriteNodeHead(Writer& out, const CBLPARSE_KEYWORD& node) {
    static_assert(8 + sizeof node.name <= Writer::kMaxRoom);
    const std::size_t n = std::strlen(node.name);
    if (n >= sizeof node.name) {  // no NUL in the array: as any text
        out.Int(kTagKeyword);
        return out.Text(node.name);
    }
    unsigned char* at = PutWord(out.Room(8 + sizeof node.name), uint32_t(kTagKeyword));
    at = PutWord(at, static_cast<uint32_t>(n));
    std::memcpy(at, node.name, sizeof node.name);
    out.Done(at + n);
}

// list = node { node } end-tag, node = keyword-tag name { parameter }
// [ children-tag list ] (binary_format.h). Siblings in a loop; recursion only
// for children.
void WriteList(Writer& out, const CBLPARSE_KEYWORD* node) {
    for (; node; node = node->next) {
        WriteNodeHead(out, *node);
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
