// fuzz_scripts.h - what the script fuzz targets share: variable callbacks
// whose answers depend on the name, and a folder of scripts made of one input.
//
// Contract:
// - The callbacks answer for a name whose first character's code is not a
//   multiple of 3 (so some names are known and some not) and ignore the
//   varlist: an int from the name's length, a float from its length and the
//   member (NaN for the member 'n'), vectors of constants, a string naming a
//   file ("NAME.ini"). kFuzzCallbacks holds all five.
// - AddScriptFiles(input) puts into the file system's in-memory set the text
//   of "main.ini", then every further file, each introduced by a line
//   "@@@ NAME" (a later file of the same name replaces the earlier).
// - SettingsOf(data, size): what an input's first byte asks of its parse:
//   variables (kFuzzCallbacks, and a varlist that is not null) when its low
//   bit is set, the debug flag when its next bit is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cblparse/cblparse.h"
#include "platform/standins/filesystem/memory_source.h"

namespace fuzz_scripts {

inline bool Known(const char* name) {
    return name[0] && (name[0] % 3) != 0;
}
inline bool IntVar(int* out, const char* name, void*) {
    if (!Known(name)) return false;
    *out = int(std::strlen(name)) * 7 - 20;
    return true;
}
inline bool FloatVar(float* out, const char* name, char member, void*) {
    if (!Known(name)) return false;
    *out = member == 'n' ? __builtin_nanf("") : float(std::strlen(name)) / 4 + float(member);
    return true;
}
inline bool Vec3Var(float out[3], const char* name, void*) {
    if (!Known(name)) return false;
    out[0] = out[1] = out[2] = 1.5f;
    return true;
}
inline bool Vec4Var(float out[4], const char* name, void*) {
    if (!Known(name)) return false;
    out[0] = out[1] = out[2] = out[3] = -2.0f;
    return true;
}
inline bool StringVar(char out[256], const char* name, void*) {
    if (!Known(name)) return false;
    std::snprintf(out, 256, "%s.ini", name);
    return true;
}

inline const CBLPARSE_CALLBACKS kFuzzCallbacks = {IntVar, FloatVar, Vec3Var, Vec4Var, StringVar};

struct ParseSettings {
    bool debug = false;
    void* varlist = nullptr;
    CBLPARSE_CALLBACKS callbacks;
};

inline ParseSettings SettingsOf(const uint8_t* data, std::size_t size) {
    static int varlist;  // the callbacks never read it
    ParseSettings settings;
    settings.debug = size && (data[0] & 2);
    if (size && (data[0] & 1)) {
        settings.varlist = &varlist;
        settings.callbacks = kFuzzCallbacks;
    }
    return settings;
}

inline void AddScriptFiles(std::string_view input) {
    constexpr std::string_view kMarker = "\n@@@ ";
    std::string name = "main.ini";
    for (;;) {
        const std::size_t at = input.find(kMarker);
        fs_mem::add_file(name.c_str(), input.data(),
                         at == std::string_view::npos ? input.size() : at);
        if (at == std::string_view::npos) return;
        input.remove_prefix(at + kMarker.size());
        const std::size_t eol = input.find('\n');
        name = std::string(input.substr(0, eol));
        if (eol == std::string_view::npos) return;
        input.remove_prefix(eol + 1);
    }
}

}  // namespace fuzz_scripts
