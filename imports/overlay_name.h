// overlay_name.h - the one spelling of a name in a CBLPARSE_OVERLAY
// (cblparse/overlay.h says the rules), for its lookups and for tests.
#pragma once

#include <string>
#include <string_view>

// The name as the overlay keys it: '/' separators, an optional root ("/",
// "//", "C:" or "C:/"), then the name's parts with "." and ".." resolved.
// False, with `*out` empty, for a refused name or when memory runs out.
bool NormalOverlayName(std::string_view name, std::string* out) noexcept;
