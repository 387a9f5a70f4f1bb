// cblparse.h - the parser's public face, the one header a program includes:
// parse a script file (ParseScriptFile, ParseScriptFileWith,
// ParseScriptFileWithOptions) into a tree of
// keyword nodes with typed parameter values, answer its '%' variables through
// callbacks, write the tree in the tagged binary form (WriteBinary) and read
// that form back (ReadBinary). It includes only headers under cblparse/.
//
// Contract of the tree:
// - Every list (results, blocks, constants, declarations) is a chain of
//   CBLPARSE_KEYWORD linked by `next`. A node owns its `params`, its `child`
//   list and every node after it: deleting the head deletes the whole list.
// - A parameter owns its `name` and, for strings, `value` and `wvalue`; it does
//   not own its successor. Parameter chains are freed element by element by the
//   node that holds them.
// - Objects and texts come from the parse's allocator (SetParseAllocator below;
//   the C heap unless the program installs its own). `new` on these classes
//   yields null when memory runs out (no exceptions); `delete` gives the block
//   back to that allocator, and so does every destructor for the texts it owns.
// - Sibling lists are deleted, copied and dumped by loops; recursion follows only
//   block nesting and parameter chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "cblparse/api_limits.h"
#include "cblparse/wchar16.h"

enum CBLPARSE_TYPE : int32_t {
    INT = 0,
    FLOAT = 1,
    STRING = 2,
    VEC3 = 3,
    VEC4 = 4,
};

// ---- Where the parse's memory comes from. ----
//
// Every block of a parser, of the tree and of its texts comes from the
// allocator in place and goes back to it: the tree objects (their `new` and
// `delete`), the texts they own (`name`, `value`, `wvalue`), the parser's copy
// of the script and its work buffers, the name indexes, the blocks ReadBinary
// and the copies make. A program may install its own once, before it parses
// anything, and keep it for the rest of its run; by default the blocks come
// from the C heap (malloc and free). What the file system and the launcher
// allocate for themselves stays on the C heap.
//
// Contract of the two functions:
// - allocate(context, bytes), bytes > 0: a block of at least `bytes` bytes, or
//   null when none can be had (the parse then fails as out of memory, or a
//   copy ends early, as for the C heap). Aligned to 16 when `bytes` is a
//   multiple of 16, and to at least kParseBlockAlignment otherwise: every block
//   holds one kind of record or unit that fills it exactly, and a type that
//   needs 16 has a size that is a multiple of 16 (malloc's blocks qualify).
// - release(context, block): takes back a block that allocate gave; never
//   called with null. Nothing is ever grown in place: there is no reallocate.
// - Called from whichever thread parses, builds, copies or deletes trees; an
//   allocator for a program that does so from more than one thread at a time
//   must take care of that itself.
struct CBLPARSE_ALLOCATOR {
    void* (*allocate)(void* context, std::size_t bytes) = nullptr;
    void (*release)(void* context, void* block) = nullptr;
    void* context = nullptr;
};

// The least alignment a block of the parse's allocator must have (see above).
constexpr std::size_t kParseBlockAlignment = 8;

// Installs `allocator` for every parse, tree and copy from now on; true. False,
// with nothing changed, once the first block has been asked for or the first
// parser constructed (blocks already made must go back where they came from),
// or when either function is null. Safe to call from any thread.
bool SetParseAllocator(const CBLPARSE_ALLOCATOR& allocator);
// A block from the allocator in place (null when none can be had), and its
// way back (null is nothing): for a program that puts texts of its own into a
// tree (a parameter's `name`, a string's texts), which the tree's destructors
// then release. The first ParseAllocate counts as a block asked for.
void* ParseAllocate(std::size_t bytes);
void ParseRelease(void* block);

// Allocation from the parse's allocator for every tree object; null on
// exhaustion. A class whose alignment goes beyond what `new` gives by default
// cannot be allocated here: it does not compile.
struct CBLPARSE_HEAP_OBJECT {
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment) = delete;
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

// ---- Parsing a script file. ----

typedef bool (*CBLPARSE_INT_CALLBACK)(int* out, const char* name, void* varlist);
typedef bool (*CBLPARSE_FLOAT_CALLBACK)(float* out, const char* name, char member, void* varlist);
typedef bool (*CBLPARSE_VEC3_CALLBACK)(float out[3], const char* name, void* varlist);
typedef bool (*CBLPARSE_VEC4_CALLBACK)(float out[4], const char* name, void* varlist);
typedef bool (*CBLPARSE_STRING_CALLBACK)(char out[kStringVariableSize], const char* name,
                                         void* varlist);

// The five variable callbacks, each answering the '%' references of its type
// (a null one makes them errors). A parser holds them as one member, handed on
// whole to the parsers of its includes.
struct CBLPARSE_CALLBACKS {
    CBLPARSE_INT_CALLBACK int_callback = nullptr;
    CBLPARSE_FLOAT_CALLBACK float_callback = nullptr;
    CBLPARSE_VEC3_CALLBACK vec3_callback = nullptr;
    CBLPARSE_VEC4_CALLBACK vec4_callback = nullptr;
    CBLPARSE_STRING_CALLBACK string_callback = nullptr;
};
// Five pointers in the space of five, so no padding: as a member the struct
// takes exactly the place of five separate callback fields in the record.
static_assert(sizeof(CBLPARSE_CALLBACKS) == 5 * sizeof(CBLPARSE_INT_CALLBACK));
static_assert(alignof(CBLPARSE_CALLBACKS) == alignof(CBLPARSE_INT_CALLBACK));

// Parses a whole file with everything it includes; the top-level keyword chain,
// or null (after "Parser: cant parse file '%s'\n" when a fatal error stopped it).
// The file is read through the file-system library: mount its folder first
// (cblparse/filesystem.h).
CBLPARSE_KEYWORD* ParseScriptFile(const char* file_name);

enum class CBLPARSE_OUTCOME : int32_t {
    PARSED = 0,       // the error flag stayed clear; the result may still be null
    PARSE_ERROR = 1,  // a fatal error stopped the parse; the result is null
    UNREADABLE = 2,   // the file's text could not be loaded; the result is null
};

// The same parse for callers that supply their own debug flag, `varlist` and
// callbacks (the cblparse tool), and that need to tell an unreadable file and a
// failed parse apart. ParseScriptFile is this with debug false, varlist null
// and no callbacks. `outcome`, when not null, receives how the parse ended.
CBLPARSE_KEYWORD* ParseScriptFileWith(const char* file_name, bool debug, void* varlist,
                                      const CBLPARSE_CALLBACKS& callbacks,
                                      CBLPARSE_OUTCOME* outcome = nullptr);

class CBLPARSE_OVERLAY;  // cblparse/overlay.h

// Everything a parse can be handed besides its file's name.
struct CBLPARSE_PARSE_OPTIONS {
    bool debug = false;
    void* varlist = nullptr;
    CBLPARSE_CALLBACKS callbacks;
    // Texts read in place of files (cblparse/overlay.h), or null. Borrowed:
    // it must outlive the call and stay unchanged during it.
    const CBLPARSE_OVERLAY* overlay = nullptr;
    // Units per piece in which a loaded text is held and freed as the parse
    // reads on; 0 for the parser's own size. Tests ask for a few units, so
    // that piece ends fall inside every kind of token.
    uint32_t text_piece_units = 0;
};

// ParseScriptFileWith with its options in one record, and an overlay: the
// file and every file it includes are taken from `options.overlay` where it
// holds their names, from the file system otherwise. ParseScriptFileWith is
// this without an overlay.
CBLPARSE_KEYWORD* ParseScriptFileWithOptions(const char* file_name,
                                             const CBLPARSE_PARSE_OPTIONS& options,
                                             CBLPARSE_OUTCOME* outcome = nullptr);

// ---- Reading the binary form back. ----
//
// The inverse of CBLPARSE_KEYWORD::WriteBinary: a stream that WriteBinary wrote
// reads back into a list that writes the same bytes again. Input is untrusted:
// every length is checked against the bytes left, names must fit their fields
// and hold no NUL, type codes and tags must be known, nesting is bounded (the
// parser's kMaxBinaryDepth), and nothing may follow the top-level end-tag. A malformed or
// truncated stream gives false, a message and the offset where reading stopped;
// nothing is leaked.
//
// An empty input and a lone end-tag both read as the empty list (null, true).
// A zero-length string reads as the empty text (`value` and `wvalue` both
// non-null): the form writes a string without text the same way.

struct BinaryReadResult {
    CBLPARSE_KEYWORD* list = nullptr;  // owned by the caller; null for the empty list
    bool ok = false;
    const char* error = nullptr;  // static text when !ok
    std::size_t offset = 0;       // where the error was found
};

BinaryReadResult ReadBinary(const unsigned char* data, std::size_t size);
