// type_spellings.h - each value type's name and shortest letters as scripts
// and messages spell them: the one table that the test of the language's rules
// (language/type_letters.h) and the test of the public names
// (cblparse/syntax.h) hold their functions to.
#pragma once

#include "cblparse/cblparse.h"

namespace type_spellings {

struct TypeSpelling {
    CBLPARSE_TYPE type;
    const char* name;
    const char* letters;
};

inline constexpr TypeSpelling kTypeSpellings[] = {
    {INT, "int", "i"},    {FLOAT, "float", "f"}, {STRING, "string", "s"},
    {VEC3, "vec3", "v3"}, {VEC4, "vec4", "v4"},
};

}  // namespace type_spellings
