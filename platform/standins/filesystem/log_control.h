// log_control.h - the stand-in log's own controls: its defaults, the switch
// it exports (imports/filesystem_log_api.h) and a capture for tests.
//
// Defaults: 'ERRR' is always on; other channels are off unless named in the
// environment variable CLOG_CHANNELS (comma-separated codes, e.g.
// "ENGN,FSYS,CLOG"), read once on first use. Pieces go to the file named by
// CLOG_FILE, else to standard error.
#pragma once

#include <string>

#include "imports/filesystem_api.h"
#include "imports/filesystem_log_api.h"

namespace fs_log {

// Four-character code as a channel number: channel("ERRR") == 0x45525252.
// For tests, which name channels that imports/filesystem_api.h does not.
constexpr unsigned channel(const char (&code)[5]) {
    return (unsigned(uint8_t(code[0])) << 24) | (unsigned(uint8_t(code[1])) << 16) |
           (unsigned(uint8_t(code[2])) << 8) | unsigned(uint8_t(code[3]));
}

// Collects every piece written while it lives, instead of writing it out.
// Captures do not nest. For tests.
class HM_FS_API Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    // Everything written so far, pieces concatenated.
    const std::string& text() const;
};

}  // namespace fs_log
