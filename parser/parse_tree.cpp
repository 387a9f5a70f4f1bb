// parse_tree.cpp - construction, copy and destruction of keyword nodes and
// parameter values.
#include "cblparse/cblparse.h"

#include <cstring>

#include "parser/parse_heap.h"
#include "support/code_page.h"

// Every record fits every block of the parse's allocator (cblparse.h).
static_assert(alignof(CBLPARSE_KEYWORD) <= kParseBlockAlignment &&
              alignof(CBLPARSE_INT) <= kParseBlockAlignment &&
              alignof(CBLPARSE_FLOAT) <= kParseBlockAlignment &&
              alignof(CBLPARSE_STRING) <= kParseBlockAlignment &&
              alignof(CBLPARSE_VEC3) <= kParseBlockAlignment &&
              alignof(CBLPARSE_VEC4) <= kParseBlockAlignment);

void* CBLPARSE_HEAP_OBJECT::operator new(std::size_t size) noexcept {
    return parse_alloc(size);
}
void CBLPARSE_HEAP_OBJECT::operator delete(void* block) noexcept {
    parse_free(block);
}

// ---- parameters ----

CBLPARSE_PARAM::CBLPARSE_PARAM(CBLPARSE_TYPE type_code, const char* name_text, char member_code)
    : type(type_code), name(parse_str_dup(name_text)), member(member_code) {}

CBLPARSE_PARAM::CBLPARSE_PARAM(const CBLPARSE_PARAM& source, int)
    : type(source.type), name(parse_str_dup(source.name)), member(0) {}

CBLPARSE_PARAM::~CBLPARSE_PARAM() {
    if (name) parse_free(name);  // most values have none: spare the call
    name = nullptr;
}

namespace {

// One element copied as the class its object really has. `type` names the class
// of value parameters; a declaration slot is a bare CBLPARSE_PARAM whatever its
// type, so the dynamic class decides.
CBLPARSE_PARAM* CloneOne(const CBLPARSE_PARAM& p) {
    switch (p.type) {
        case INT:
            if (auto* v = dynamic_cast<const CBLPARSE_INT*>(&p)) return new CBLPARSE_INT(*v);
            break;
        case FLOAT:
            if (auto* v = dynamic_cast<const CBLPARSE_FLOAT*>(&p)) return new CBLPARSE_FLOAT(*v);
            break;
        case STRING:
            if (auto* v = dynamic_cast<const CBLPARSE_STRING*>(&p)) return new CBLPARSE_STRING(*v);
            break;
        case VEC3:
            if (auto* v = dynamic_cast<const CBLPARSE_VEC3*>(&p)) return new CBLPARSE_VEC3(*v);
            break;
        case VEC4:
            if (auto* v = dynamic_cast<const CBLPARSE_VEC4*>(&p)) return new CBLPARSE_VEC4(*v);
            break;
    }
    return new CBLPARSE_PARAM(p.type, p.name, 0);
}

}  // namespace

// The copy constructors copy one element; the chain is copied here, in a loop,
// so a long parameter list cannot exhaust the stack.
CBLPARSE_PARAM* CBLPARSE_PARAM::CopyWithChain() const {
    CBLPARSE_PARAM* head = CloneOne(*this);
    CBLPARSE_PARAM* tail = head;
    for (const CBLPARSE_PARAM* p = next; p && tail; p = p->next) {
        tail->next = CloneOne(*p);  // null ends the copied chain here
        tail = tail->next;
    }
    return head;
}

CBLPARSE_PARAM* AppendParam(CBLPARSE_PARAM* head, CBLPARSE_PARAM* item) {
    if (!head) return item;
    CBLPARSE_PARAM* tail = head;
    while (tail->next) tail = tail->next;
    tail->next = item;
    return head;
}

CBLPARSE_INT::CBLPARSE_INT() : CBLPARSE_PARAM(INT, nullptr, 0) {}
CBLPARSE_INT::CBLPARSE_INT(const char* n, int32_t v) : CBLPARSE_PARAM(INT, n, 0), value(v) {}
CBLPARSE_INT::CBLPARSE_INT(const CBLPARSE_INT& s) : CBLPARSE_PARAM(s, 0), value(s.value) {}

CBLPARSE_FLOAT::CBLPARSE_FLOAT() : CBLPARSE_PARAM(FLOAT, nullptr, 0) {}
CBLPARSE_FLOAT::CBLPARSE_FLOAT(const char* n, char m, float v)
    : CBLPARSE_PARAM(FLOAT, n, m), value(v) {}
CBLPARSE_FLOAT::CBLPARSE_FLOAT(const CBLPARSE_FLOAT& s) : CBLPARSE_PARAM(s, 0), value(s.value) {}

CBLPARSE_VEC3::CBLPARSE_VEC3() : CBLPARSE_PARAM(VEC3, nullptr, 0) {}
CBLPARSE_VEC3::CBLPARSE_VEC3(const char* n, float vx, float vy, float vz)
    : CBLPARSE_PARAM(VEC3, n, 0), x(vx), y(vy), z(vz) {}
CBLPARSE_VEC3::CBLPARSE_VEC3(const CBLPARSE_VEC3& s)
    : CBLPARSE_PARAM(s, 0), x(s.x), y(s.y), z(s.z) {}

CBLPARSE_VEC4::CBLPARSE_VEC4() : CBLPARSE_PARAM(VEC4, nullptr, 0) {}
CBLPARSE_VEC4::CBLPARSE_VEC4(const char* n, float vx, float vy, float vz, float vw)
    : CBLPARSE_PARAM(VEC4, n, 0), x(vx), y(vy), z(vz), w(vw) {}
CBLPARSE_VEC4::CBLPARSE_VEC4(const CBLPARSE_VEC4& s)
    : CBLPARSE_PARAM(s, 0), x(s.x), y(s.y), z(s.z), w(s.w) {}

CBLPARSE_STRING::CBLPARSE_STRING() : CBLPARSE_PARAM(STRING, nullptr, 0) {}

CBLPARSE_STRING::CBLPARSE_STRING(const char* n, const char* text) : CBLPARSE_PARAM(STRING, n, 0) {
    SetFromNarrow(text);
}

// Both texts or neither: an allocation that fails leaves the string without text.
// Constants named in values come through here. As for UTF-16 text, one scan
// finds the length and ASCII-ness, and both texts go straight to exact blocks.
void CBLPARSE_STRING::SetFromNarrow(const char* text) {
    if (!text) return;
    std::size_t bytes = 0;
    unsigned seen = 0;
    for (; text[bytes]; ++bytes) seen |= static_cast<unsigned char>(text[bytes]);
    const bool ascii = seen < 0x80;
    const std::size_t units = ascii ? bytes : ansi_to_utf16(text, bytes, nullptr, 0);
    value = parse_alloc_array<char>(bytes + 1);
    wvalue = parse_alloc_array<wchar16>(units + 1);
    if (!value || !wvalue) {
        DropTexts();
        return;
    }
    std::memcpy(value, text, bytes + 1);
    if (ascii) {
        for (std::size_t i = 0; i < bytes; ++i) wvalue[i] = static_cast<unsigned char>(text[i]);
        wvalue[bytes] = 0;
    } else {
        wvalue[units ? ansi_to_utf16(text, bytes, wvalue, units) : 0] = 0;
    }
}

// Every string literal of a script comes through here: both texts are made
// straight into their exact blocks, with no intermediate record to copy and
// free. An empty conversion gives an empty narrow text, as before.
CBLPARSE_STRING::CBLPARSE_STRING(const wchar16* text) : CBLPARSE_PARAM(STRING, nullptr, 0) {
    if (!text) return;
    // One scan gives the length and whether the text is all ASCII, which every
    // ANSI code page keeps byte for byte; only other texts need the converter.
    std::size_t units = 0;
    unsigned seen = 0;
    for (; text[units]; ++units) seen |= text[units];
    const bool ascii = seen < 0x80;
    const std::size_t bytes = ascii ? units : utf16_to_ansi(text, units, nullptr, 0);
    value = parse_alloc_array<char>(bytes + 1);
    wvalue = parse_alloc_array<wchar16>(units + 1);
    if (!value || !wvalue) {
        DropTexts();
        return;
    }
    if (ascii) {
        for (std::size_t i = 0; i < units; ++i) value[i] = char(text[i]);
        value[units] = 0;
    } else {
        value[bytes ? utf16_to_ansi(text, units, value, bytes) : 0] = 0;
    }
    std::memcpy(wvalue, text, (units + 1) * sizeof(wchar16));
}

CBLPARSE_STRING::CBLPARSE_STRING(const CBLPARSE_STRING& s) : CBLPARSE_PARAM(s, 0) {
    value = parse_str_dup(s.value);
    wvalue = parse_wstr_dup(s.wvalue);
    if (!value != !wvalue) {
        DropTexts();
    }
}

CBLPARSE_STRING::~CBLPARSE_STRING() {
    DropTexts();
}

// Frees both texts; a string holds both or neither.
void CBLPARSE_STRING::DropTexts() {
    parse_free(value);
    parse_free(wvalue);
    value = nullptr;
    wvalue = nullptr;
}

// ---- keyword nodes ----

CBLPARSE_KEYWORD::~CBLPARSE_KEYWORD() {
    while (params) {
        CBLPARSE_PARAM* rest = params->next;
        delete params;
        params = rest;
    }
    if (child) {
        delete child;
        child = nullptr;
    }
    // Siblings one at a time, each cut loose first, so the stack depth follows
    // block nesting and never the length of the list.
    CBLPARSE_KEYWORD* sibling = next;
    next = nullptr;
    while (sibling) {
        CBLPARSE_KEYWORD* rest = sibling->next;
        sibling->next = nullptr;
        delete sibling;
        sibling = rest;
    }
}

CBLPARSE_KEYWORD* CBLPARSE_KEYWORD::CopyChain(const CBLPARSE_KEYWORD* source) {
    CBLPARSE_KEYWORD* destination = this;
    while (source) {
        std::memcpy(destination->name, source->name, sizeof destination->name);
        destination->name[kIdentifierSize - 1] = 0;
        destination->params = source->params ? source->params->CopyWithChain() : nullptr;
        destination->child = nullptr;
        if (source->child) {
            if (auto* copy = new CBLPARSE_KEYWORD)
                destination->child = copy->CopyChain(source->child);
        }
        destination->next = nullptr;
        if (!source->next) break;
        auto* following = new CBLPARSE_KEYWORD;
        if (!following) break;  // the copy ends here
        destination->next = following;
        destination = following;
        source = source->next;
    }
    return this;
}

CBLPARSE_KEYWORD* CopyKeywordList(const CBLPARSE_KEYWORD* source) {
    if (!source) return nullptr;
    auto* head = new CBLPARSE_KEYWORD;
    return head ? head->CopyChain(source) : nullptr;
}
