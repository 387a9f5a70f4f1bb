// names.cpp - the language's rule for names, for tools (cblparse/syntax.h).
#include "cblparse/syntax.h"
#include "language/lexical.h"

bool IsScriptNameChar(int c) {
    return IsWordChar(c);
}

bool IsScriptName(std::string_view name) {
    if (name.empty() || name.size() >= kIdentifierSize) return false;
    for (const char c : name) {
        if (!IsWordChar(static_cast<unsigned char>(c))) return false;
    }
    return true;
}
