// variables.cpp - the callbacks behind cblparse's variable options.
#include "tools/variables.h"

#include <algorithm>
#include <cstring>

namespace {

// The cast is unchecked: varlist must be a non-null pointer to a live VariableTable. The const
// view makes the callbacks look names up with find, which cannot insert an entry for an unknown
// name.
const VariableTable& Table(void* varlist) {
    return *static_cast<const VariableTable*>(varlist);
}

bool IntVariable(int* out, const char* name, void* varlist) {
    const auto& ints = Table(varlist).ints;
    const auto found = ints.find(name);
    if (found == ints.end()) return false;
    *out = found->second;
    return true;
}

bool FloatVariable(float* out, const char* name, char member, void* varlist) {
    const auto& floats = Table(varlist).floats;
    // Starting at end() sends a read without a member straight to the plain-name lookup. With
    // {"A", 'x'} = 2 and {"A", 0} = 1, A.x gives 2 while A.y and A both give 1; without the second
    // entry, A.y and A return false.
    auto found = floats.end();
    if (member != 0) found = floats.find({name, member});
    if (found == floats.end()) found = floats.find({name, char(0)});
    if (found == floats.end()) return false;
    *out = found->second;
    return true;
}

bool Vec3Variable(float out[3], const char* name, void* varlist) {
    const auto& vec3s = Table(varlist).vec3s;
    const auto found = vec3s.find(name);
    if (found == vec3s.end()) return false;
    // The size is spelled out because an array parameter is really a pointer, so sizeof(out) would
    // give the pointer's size.
    std::memcpy(out, found->second.data(), sizeof(float) * 3);
    return true;
}

bool Vec4Variable(float out[4], const char* name, void* varlist) {
    const auto& vec4s = Table(varlist).vec4s;
    const auto found = vec4s.find(name);
    if (found == vec4s.end()) return false;
    std::memcpy(out, found->second.data(), sizeof(float) * 4);
    return true;
}

bool StringVariable(char out[kStringVariableSize], const char* name, void* varlist) {
    const auto& strings = Table(varlist).strings;
    const auto found = strings.find(name);
    if (found == strings.end()) return false;
    // The option reader keeps values within the buffer; the bound is kept here
    // as well so that the callback can never write past it.
    const std::size_t length = std::min(found->second.size(), kMaxStringVariableLength);
    std::memcpy(out, found->second.data(), length);
    // memcpy brings no terminator. A 300-byte value is cut to 255 bytes, and the NUL then lands in
    // out[255], the last slot.
    out[length] = 0;
    return true;
}

}  // namespace

// The result carries no table, so the caller must pass the table separately as varlist.
CBLPARSE_CALLBACKS VariableCallbacks() {
    CBLPARSE_CALLBACKS callbacks;
    callbacks.int_callback = IntVariable;
    callbacks.float_callback = FloatVariable;
    callbacks.vec3_callback = Vec3Variable;
    callbacks.vec4_callback = Vec4Variable;
    callbacks.string_callback = StringVariable;
    return callbacks;
}
