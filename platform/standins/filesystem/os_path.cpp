// os_path.cpp - narrow names to the operating system's paths.
#include "platform/standins/filesystem/os_path.h"

#if defined(_WIN32)
#include <windows.h>

#include <string>
#endif

#include "support/support_limits.h"

namespace fs_os {

#if defined(_WIN32)

std::filesystem::path os_path(std::string_view narrow) {
    if (narrow.empty() || narrow.size() > kMaxConversionCount) return {};
    // The code page the ...A file calls use. No MB_ERR_INVALID_CHARS: those
    // calls convert without it too, so a name converts here as it does there.
    const UINT code_page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    const int bytes = int(narrow.size());
    const int units = MultiByteToWideChar(code_page, 0, narrow.data(), bytes, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(std::size_t(units), L'\0');
    if (MultiByteToWideChar(code_page, 0, narrow.data(), bytes, wide.data(), units) != units)
        return {};
    return std::filesystem::path(std::move(wide));
}

std::bitset<256> lead_bytes() {
    std::bitset<256> lead;
    const UINT code_page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    for (unsigned c = 0x80; c < 0x100; ++c) {
        if (IsDBCSLeadByteEx(code_page, BYTE(c))) lead.set(c);
    }
    return lead;
}

#else

// Bytes are bytes: the kernel takes the name as given.
std::filesystem::path os_path(std::string_view narrow) {
    return std::filesystem::path(narrow);
}

std::bitset<256> lead_bytes() {
    return {};
}

#endif

}  // namespace fs_os
