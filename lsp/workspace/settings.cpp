// settings.cpp - the variables' callbacks.
#include "lsp/workspace/settings.h"

#include <algorithm>
#include <cstring>

#include "cblparse/syntax.h"

namespace {

// The cast checks nothing, so `varlist` must be the address of a live Settings record, never null,
// whenever a parse runs these callbacks.
const Settings& Of(void* varlist) {
    return *static_cast<const Settings*>(varlist);
}

bool IntVariable(int* out, const char* name, void* varlist) {
    const SettingVariable* v = Of(varlist).Find(name, 0, INT);
    if (!v) return false;
    *out = v->int_value;
    return true;
}

bool FloatVariable(float* out, const char* name, char member, void* varlist) {
    const SettingVariable* v = Of(varlist).Find(name, member, FLOAT);
    if (!v) return false;
    *out = v->numbers[0];
    return true;
}

bool Vec3Variable(float out[3], const char* name, void* varlist) {
    const SettingVariable* v = Of(varlist).Find(name, 0, VEC3);
    if (!v) return false;
    std::memcpy(out, v->numbers, sizeof(float) * 3);
    return true;
}

bool Vec4Variable(float out[4], const char* name, void* varlist) {
    const SettingVariable* v = Of(varlist).Find(name, 0, VEC4);
    if (!v) return false;
    std::memcpy(out, v->numbers, sizeof(float) * 4);
    return true;
}

bool StringVariable(char out[kStringVariableSize], const char* name, void* varlist) {
    const SettingVariable* v = Of(varlist).Find(name, 0, STRING);
    if (!v) return false;
    // When the text fits, length equals its size and the loop below does not run. When it is cut,
    // text[length] is the first byte left out. With room for 5 bytes, "abcd" plus a two-byte
    // character has its second half at index 5, a continuation byte, so length drops to 4 and the
    // whole character goes.
    std::size_t length = std::min(v->text.size(), kStringVariableSize - 1);
    // Cut at a character, never inside one.
    while (length > 0 && length < v->text.size() &&
           (static_cast<unsigned char>(v->text[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(out, v->text.data(), length);
    out[length] = 0;
    return true;
}

}  // namespace

// The scan runs to the end without stopping, which is what lets a later duplicate win. With pos =
// 1 and pos.y = 2, member 'y' gives 2 and member 'x' falls back to 1, in whichever order they were
// given. The result points into `variables` and holds only until that vector changes.
const SettingVariable* Settings::Find(const std::string& name, char member,
                                      CBLPARSE_TYPE type) const {
    const SettingVariable* whole = nullptr;
    const SettingVariable* exact = nullptr;
    for (const SettingVariable& v : variables) {
        if (v.type != type) continue;
        if (v.name == name) whole = &v;
        // The size is compared first, so that the index of the dot is in range: "pos" has 3 bytes,
        // "pos.y" has 5, the dot sits at index 3.
        if (member != 0 && type == FLOAT && v.name.size() == name.size() + 2 &&
            v.name.compare(0, name.size(), name) == 0 && v.name[name.size()] == '.' &&
            v.name.back() == member) {
            exact = &v;
        }
    }
    return exact ? exact : whole;
}

const char* ShownTypeName(CBLPARSE_TYPE type) {
    const char* name = ScriptTypeName(type);
    return name ? name : "?";
}

CBLPARSE_CALLBACKS SettingsCallbacks(const Settings& settings) {
    CBLPARSE_CALLBACKS callbacks;
    if (settings.variables.empty()) return callbacks;
    callbacks.int_callback = IntVariable;
    callbacks.float_callback = FloatVariable;
    callbacks.vec3_callback = Vec3Variable;
    callbacks.vec4_callback = Vec4Variable;
    callbacks.string_callback = StringVariable;
    return callbacks;
}
