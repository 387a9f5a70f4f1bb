// constants.cpp - the '$' statement: '$name(type, value)' defines a named
// constant at the head of the parser's constant list.
#include <memory>

#include "parser/cblparse.h"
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

// Reads the value for `slot` with the reader of its type and copies the value
// in. Only the value is taken over: the reader's `name` and `member` are not.
// Returns false when the reader set the flag.
//
// A reader that returns no value with the flag clear (a vector written neither
// as '[...]', '%name' nor a known constant, after its "wrong syntax" report; or
// a reader out of memory) leaves the slot at its type's default, the same
// stand-in the readers give for an unknown int, float or string constant, and
// the definition goes on.
bool ReadValue(CBLParse& parser, CBLPARSE_PARAM* slot, int* error) {
    parser.SkipBlanks();
    switch (slot->type) {
        case INT: {
            std::unique_ptr<CBLPARSE_INT> value(parser.ReadInt(error));
            if (*error) return false;
            if (value) static_cast<CBLPARSE_INT*>(slot)->value = value->value;
            return true;
        }
        case FLOAT: {
            std::unique_ptr<CBLPARSE_FLOAT> value(parser.ReadFloat(error));
            if (*error) return false;
            if (value) static_cast<CBLPARSE_FLOAT*>(slot)->value = value->value;
            return true;
        }
        case STRING: {
            std::unique_ptr<CBLPARSE_STRING> value(parser.ReadString(error));
            if (*error) return false;
            if (value) {
                // The texts move over instead of being duplicated: the reader's
                // object dies right here, so the constant's texts are independent
                // of it either way, and no allocation can fail half-way.
                auto* target = static_cast<CBLPARSE_STRING*>(slot);
                target->value = value->value;
                target->wvalue = value->wvalue;
                value->value = nullptr;
                value->wvalue = nullptr;
            }
            return true;
        }
        case VEC3: {
            std::unique_ptr<CBLPARSE_VEC3> value(parser.ReadVec3(error));
            if (*error) return false;
            if (value) {
                auto* target = static_cast<CBLPARSE_VEC3*>(slot);
                target->x = value->x;
                target->y = value->y;
                target->z = value->z;
            }
            return true;
        }
        case VEC4: {
            std::unique_ptr<CBLPARSE_VEC4> value(parser.ReadVec4(error));
            if (*error) return false;
            if (value) {
                auto* target = static_cast<CBLPARSE_VEC4*>(slot);
                target->x = value->x;
                target->y = value->y;
                target->z = value->z;
                target->w = value->w;
            }
            return true;
        }
    }
    return false;
}

}  // namespace

void CBLParse::ParseConstDef(int* error) {
    // The node is built aside and enters the list only when complete, so no
    // constant without its one value is ever seen by the readers.
    std::unique_ptr<CBLPARSE_KEYWORD> node(new CBLPARSE_KEYWORD);
    if (!node) {
        ReportError("out of memory");
        *error = 1;
        return;
    }
    if (ReadWord(node->name) != 0) {
        ReportError("error in const def");
        *error = 1;
        return;
    }
    ascii_lower_in_place(node->name);

    SkipBlanks();
    if (GetChar() != '(') {
        ReportError("left bracket expected in const def");
        *error = 1;
        return;
    }

    // Start: exactly one type letter (or 'v' with its digit).
    SkipBlanks();
    CBLPARSE_TYPE type;
    if (!ReadTypeLetter(*this, GetChar(), &type)) {
        ReportError("unexpected character in const def");
        *error = 1;
        return;
    }
    node->params = NewSlot(type);
    if (!node->params) {
        ReportError("out of memory");
        *error = 1;
        return;
    }

    // After-type: the ',' before the value.
    SkipBlanks();
    if (GetChar() != ',') {
        ReportError("unexpected character in const def");
        *error = 1;
        return;
    }

    // Value: a failing reader has reported and set the flag itself.
    if (!ReadValue(*this, node->params, error)) return;

    // After-value: the closing ')'.
    SkipBlanks();
    if (GetChar() != ')') {
        ReportError("unexpected character in const def");
        *error = 1;
        return;
    }

    node->next = constants;
    constants = node.release();
}
