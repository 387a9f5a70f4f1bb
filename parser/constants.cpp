// constants.cpp - the '$' statement: '$name(type, value)' defines a named
// constant at the head of the parser's constant list.
#include <memory>

#include "parser/script_parser.h"
#include "parser/type_letter.h"
#include "support/ascii.h"

namespace {

// A value slot of the class that `type` names, with its class's defaults.
CBLPARSE_PARAM* NewSlot(CBLPARSE_TYPE type) {
    switch (type) {
        case INT:
            return new CBLPARSE_INT();
        case FLOAT:
            return new CBLPARSE_FLOAT();
        case STRING:
            return new CBLPARSE_STRING();
        case VEC3:
            return new CBLPARSE_VEC3();
        case VEC4:
            return new CBLPARSE_VEC4();
    }
    return nullptr;
}

// The value of a reader's result into a constant's slot of the same class.
// Only the value is taken over: the reader's `name` and `member` are not.
void MoveValue(CBLPARSE_INT& from, CBLPARSE_INT* to) {
    to->value = from.value;
}
void MoveValue(CBLPARSE_FLOAT& from, CBLPARSE_FLOAT* to) {
    to->value = from.value;
}
// The texts move over instead of being duplicated: the reader's object dies
// right after, so the constant's texts are independent of it either way, and
// no allocation can fail half-way.
void MoveValue(CBLPARSE_STRING& from, CBLPARSE_STRING* to) {
    to->value = from.value;
    to->wvalue = from.wvalue;
    from.value = nullptr;
    from.wvalue = nullptr;
}
void MoveValue(CBLPARSE_VEC3& from, CBLPARSE_VEC3* to) {
    to->x = from.x;
    to->y = from.y;
    to->z = from.z;
}
void MoveValue(CBLPARSE_VEC4& from, CBLPARSE_VEC4* to) {
    to->x = from.x;
    to->y = from.y;
    to->z = from.z;
    to->w = from.w;
}

// Takes over what a reader returned: false when it set the flag, else its
// value (if any) goes into `slot`, whose class is the result's.
template <typename Value>
bool TakeValue(Value* read, int* error, CBLPARSE_PARAM* slot) {
    std::unique_ptr<Value> value(read);
    if (*error) return false;
    if (value) MoveValue(*value, static_cast<Value*>(slot));
    return true;
}

// value = int | float | string | vec3 | vec4, as `slot`'s type says, after
// blanks. Returns false when the reader set the flag.
//
// A reader that returns no value with the flag clear (a vector written neither
// as '[...]', '%name' nor a known constant, after its "wrong syntax" report; or
// a reader out of memory) leaves the slot at its type's default, the same
// stand-in the readers give for an unknown int, float or string constant, and
// the definition goes on.
bool ReadValue(CBLParse& parser, CBLPARSE_PARAM* slot, int* error) {
    parser.SkipBlanks();
    switch (slot->type) {
        case INT:
            return TakeValue(parser.ReadInt(error), error, slot);
        case FLOAT:
            return TakeValue(parser.ReadFloat(error), error, slot);
        case STRING:
            return TakeValue(parser.ReadString(error), error, slot);
        case VEC3:
            return TakeValue(parser.ReadVec3(error), error, slot);
        case VEC4:
            return TakeValue(parser.ReadVec4(error), error, slot);
    }
    return false;
}

}  // namespace

// const_def = '$' word '(' type ',' value ')', the '$' read already; the value
// is read as the type says (int, float, string, vec3 or vec4).
void CBLParse::ParseConstDef(int* error) {
    CBLPARSE_SYNTAX_SCOPE definition(*this, CBLPARSE_NODE::CONSTANT, INT, pos - 1, error);
    // The node is built aside and enters the list only when complete, so no
    // constant without its one value is ever seen by the readers.
    std::unique_ptr<CBLPARSE_KEYWORD> node(new CBLPARSE_KEYWORD);
    if (!node) return Fail(error, "out of memory");
    if (ReadWord(node->name) != 0) return Fail(error, "error in const def");
    ascii_lower_in_place(node->name);

    SkipBlanks();
    if (GetChar() != '(') return Fail(error, "left bracket expected in const def");

    // Exactly one type letter (or 'v' with its digit).
    SkipBlanks();
    CBLPARSE_TYPE type;
    if (!ReadTypeLetter(*this, GetChar(), &type)) {
        return Fail(error, "unexpected character in const def");
    }
    node->params = NewSlot(type);
    if (!node->params) return Fail(error, "out of memory");

    SkipBlanks();
    if (GetChar() != ',') return Fail(error, "unexpected character in const def");

    // A failing reader has reported and set the flag itself.
    if (!ReadValue(*this, node->params, error)) return;

    SkipBlanks();
    if (GetChar() != ')') return Fail(error, "unexpected character in const def");

    node->next = constants;
    constants = node.release();
    if (!constant_index) constant_index = new CBLPARSE_NAME_INDEX;
    if (constant_index) constant_index->Bind(constants);
}
