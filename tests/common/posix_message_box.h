// posix_message_box.h - a message box as the Win32 subset for POSIX writes it
// to standard error (platform/win32_posix/src/message_box.cpp), for tests that
// hold a run's output against the boxes it should show.
#pragma once

#include <string>

namespace expected_text {

inline std::string Box(const std::string& caption, const std::string& text, const char* buttons,
                       const char* icon, const char* answer) {
    return "==== " + caption + " ====\n" + text + "\n==== buttons: " + buttons + ", icon: " + icon +
           "; answer: " + answer + " ====\n";
}

}  // namespace expected_text
