// error_line.h - the file-system library's own error lines on 'ERRR':
//     [filesystem] <formatted text>\n
// The formatted text is written with its control bytes escaped
// (support/log_text.h): entry names, paths and reasons come from archives and
// disks, and one call must stay one line. The formats themselves hold none.
#pragma once

namespace fs_log {

void error_line(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace fs_log
