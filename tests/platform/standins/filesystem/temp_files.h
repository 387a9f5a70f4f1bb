// temp_files.h - a private temporary folder per test and small file helpers.
#pragma once

#include <cstdlib>
#include <string>

#include "imports/filesystem_api.h"
#include "platform/standins/filesystem/memory_source.h"
#include "tests/common/temp_dir.h"

namespace platform_test {

using test_files::TempDir;

// The loaded text as UTF-16, or "<null>" spelled out for a failed load.
inline std::u16string load(const char* name) {
    wchar16* text = fs::load_wide_string(name);
    if (!text) return u"<null>";
    std::u16string out(reinterpret_cast<const char16_t*>(text));
    delete[] text;
    return out;
}

// root_path's text; frees the record.
inline std::string rooted(const char* name) {
    string_base r = fs::root_path(name);
    std::string out = r.c_str();
    std::free(r.data);
    return out;
}

// Every test starts and ends with no source and no in-memory file.
inline void reset_sources() {
    fs::shutdown();
    fs_mem::clear();
}

}  // namespace platform_test
