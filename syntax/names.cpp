// names.cpp - the language's rules for names and type names, for tools
// (cblparse/syntax.h).
#include "cblparse/syntax.h"
#include "language/lexical.h"
#include "language/type_letters.h"

bool IsScriptNameChar(int c) {
    return IsWordChar(c);
}

bool IsScriptName(std::string_view name) {
    // The longest name allowed is one character short of kIdentifierSize.
    if (name.empty() || name.size() >= kIdentifierSize) return false;
    for (const char c : name) {
        // The cast keeps bytes of 0x80 and above from reaching the test as negative numbers.
        if (!IsWordChar(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

namespace {

bool IsType(CBLPARSE_TYPE type) {
    // With no default case, a compiler can warn when a new type is missing here.
    switch (type) {
        case INT:
        case FLOAT:
        case STRING:
        case VEC3:
        case VEC4:
            return true;
    }
    return false;
}

}  // namespace

const char* ScriptTypeName(CBLPARSE_TYPE type) {
    // A number outside the enum gives null.
    return IsType(type) ? TypeName(type) : nullptr;
}

const char* ScriptTypeLetters(CBLPARSE_TYPE type) {
    return IsType(type) ? TypeLetters(type) : nullptr;
}
