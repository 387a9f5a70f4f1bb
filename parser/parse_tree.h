// parse_tree.h - keyword nodes and typed parameter values.
//
// Contract:
// - Every list (results, blocks, constants, declarations) is a chain of
//   CBLPARSE_KEYWORD linked by `next`. A node owns its `params`, its `child`
//   list and every node after it: deleting the head deletes the whole list.
// - A parameter owns its `name` and, for strings, `value` and `wvalue`; it does
//   not own its successor. Parameter chains are freed element by element by the
//   node that holds them.
// - Objects and texts live on the C heap. `new` on these classes yields null when
//   memory runs out (no exceptions); `delete` gives the block back with free().
// - Sibling lists are deleted, copied and dumped by loops; recursion follows only
//   block nesting and parameter chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "parser/parser_limits.h"
#include "support/wide_char.h"

enum CBLPARSE_TYPE : int32_t {
    INT = 0,
    FLOAT = 1,
    STRING = 2,
    VEC3 = 3,
    VEC4 = 4,
};

// Allocation from the C heap for every tree object; null on exhaustion.
struct CBLPARSE_HEAP_OBJECT {
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

// Base of the parameter family; a bare CBLPARSE_PARAM is a declaration's slot.
class CBLPARSE_PARAM : public CBLPARSE_HEAP_OBJECT {
public:
    CBLPARSE_PARAM* next = nullptr;
    CBLPARSE_TYPE type = INT;
    char* name = nullptr;
    char member = 0;

    CBLPARSE_PARAM(CBLPARSE_TYPE type, const char* name, char member);
    virtual ~CBLPARSE_PARAM();

    CBLPARSE_PARAM(const CBLPARSE_PARAM&) = delete;
    CBLPARSE_PARAM& operator=(const CBLPARSE_PARAM&) = delete;

    // Deep copy of this parameter and the rest of its chain; null when the
    // first object cannot be allocated. A failed allocation further down ends
    // the copied chain there.
    CBLPARSE_PARAM* CopyWithChain() const;

protected:
    // The subclasses' copy constructors start here: type and name copied,
    // member 0, `next` null. One element only; CopyWithChain walks the chain.
    // The int only tells this apart from the deleted copy constructor.
    CBLPARSE_PARAM(const CBLPARSE_PARAM& source, int /*tag*/);
};

class CBLPARSE_INT : public CBLPARSE_PARAM {
public:
    int32_t value = 0;

    CBLPARSE_INT();
    CBLPARSE_INT(const char* name, int32_t value);
    CBLPARSE_INT(const CBLPARSE_INT& source);
};

class CBLPARSE_FLOAT : public CBLPARSE_PARAM {
public:
    float value = 0.0f;

    CBLPARSE_FLOAT();
    CBLPARSE_FLOAT(const char* name, char member, float value);
    CBLPARSE_FLOAT(const CBLPARSE_FLOAT& source);
};

class CBLPARSE_STRING : public CBLPARSE_PARAM {
public:
    char* value = nullptr;      // the text in the ANSI code page, or null
    wchar16* wvalue = nullptr;  // the same text in UTF-16, or null

    CBLPARSE_STRING();
    // From narrow text (or null): value = copy, wvalue = its UTF-16 form.
    CBLPARSE_STRING(const char* name, const char* text);
    // From UTF-16 text (or null): wvalue = copy, value = its ANSI form.
    explicit CBLPARSE_STRING(const wchar16* text);
    CBLPARSE_STRING(const CBLPARSE_STRING& source);
    ~CBLPARSE_STRING() override;

private:
    void SetFromNarrow(const char* text);
    void DropTexts();
};

class CBLPARSE_VEC3 : public CBLPARSE_PARAM {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    CBLPARSE_VEC3();
    CBLPARSE_VEC3(const char* name, float x, float y, float z);
    CBLPARSE_VEC3(const CBLPARSE_VEC3& source);
};

class CBLPARSE_VEC4 : public CBLPARSE_PARAM {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    CBLPARSE_VEC4();
    CBLPARSE_VEC4(const char* name, float x, float y, float z, float w);
    CBLPARSE_VEC4(const CBLPARSE_VEC4& source);
};

class CBLPARSE_KEYWORD : public CBLPARSE_HEAP_OBJECT {
public:
    char name[kIdentifierSize] = {};
    CBLPARSE_PARAM* params = nullptr;
    CBLPARSE_KEYWORD* next = nullptr;
    CBLPARSE_KEYWORD* child = nullptr;

    CBLPARSE_KEYWORD() = default;
    CBLPARSE_KEYWORD(const CBLPARSE_KEYWORD&) = delete;
    CBLPARSE_KEYWORD& operator=(const CBLPARSE_KEYWORD&) = delete;

    // Writes this node, its parameters, children and every following sibling
    // in the tagged binary form. Uses fwrite only; write errors are not looked at.
    virtual void WriteBinary(FILE* stream) const;
    virtual ~CBLPARSE_KEYWORD();

    // Fills this (empty) node with a deep copy of `source` and every node after
    // it, and returns this. A failed allocation ends the copy at that link.
    CBLPARSE_KEYWORD* CopyChain(const CBLPARSE_KEYWORD* source);
};

// Appends `item` at the tail of the chain that starts at `head`; returns the head
// (or `item` when head is null).
CBLPARSE_PARAM* AppendParam(CBLPARSE_PARAM* head, CBLPARSE_PARAM* item);

// A new empty copy of `source` and its chain; null when the head cannot be
// allocated. Convenience over CopyChain for the tests and the benchmarks, which
// hold a list rather than a node to fill.
CBLPARSE_KEYWORD* CopyKeywordList(const CBLPARSE_KEYWORD* source);
