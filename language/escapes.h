// escapes.h - what a backslash sequence in a string literal puts into the
// string.
//
// Contract:
// - In a literal, '\' and the unit after it stand for:
//     'n'         CR LF (two units);
//     't'         TAB;
//     a line break: one unit, the break's last: for the pairs CR LF and
//                 LF CR the second unit (both are taken), for a lone CR or
//                 LF that unit;
//     anything else: that unit itself (so '\"' gives '"' and '\\' gives '\').
//   A '\' at the end of the text ends the literal unclosed.
// - Every other unit of a literal, raw line breaks too, stands for itself.
// - Inline and without state; nothing here reads a text.
#pragma once

#include <cstdint>

#include "cblparse/wchar16.h"
#include "language/lexical.h"

// What '\' followed by `c` (no line break: see EscapedBreakPair) puts into a
// string, into `out`; returns how many units (1 or 2).
inline uint32_t EscapedUnits(int c, wchar16 out[2]) {
    if (c == 'n') {
        out[0] = wchar16(kCarriageReturn);
        out[1] = wchar16(kLineFeed);
        return 2;
    }
    out[0] = wchar16(c == 't' ? '\t' : c);
    return 1;
}

// After '\' and the line break `c`: whether `after` completes one break with
// it (CR LF or LF CR), so that the string gets `after` and both are taken;
// otherwise the string gets `c` and `after` is read again.
inline bool EscapedBreakPair(int c, int after) {
    return (c == kCarriageReturn && after == kLineFeed) ||
           (c == kLineFeed && after == kCarriageReturn);
}
