// quiet_log.h - the fuzz targets' log goes nowhere: millions of runs of error
// reports would only slow them down.
#pragma once

#include <cstdio>

#include "platform/standins/filesystem/log_control.h"

inline void SilenceLog() {
    static FILE* sink = std::fopen("/dev/null", "w");
    fs_log::set_stream(sink);
}
