// message_box.cpp - message boxes on standard error.
//
// The box is written as
//   ==== <caption> ====
//   <text>
//   ==== buttons: OK/Cancel, icon: warning; answer: OK ====
// The answer is WIN32_MESSAGEBOX_ANSWER when set (a button name such as "ok" or
// "cancel", any case, or a number), else the user's when standard input is a
// terminal, else the default button. A box with one button always answers it.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32_posix/src/win32_limits.h"
#include "platform/win32_posix/src/win32_posix.h"

namespace {

struct Button {
    const char* name;
    int id;
};

constexpr Button kOk{"OK", 1}, kCancel{"Cancel", 2}, kAbort{"Abort", 3}, kRetry{"Retry", 4},
    kIgnore{"Ignore", 5}, kYes{"Yes", 6}, kNo{"No", 7};
constexpr Button kAllButtons[] = {kOk, kCancel, kAbort, kRetry, kIgnore, kYes, kNo};

// The button sets of MB_OK (0) to MB_RETRYCANCEL (5); at most three each.
struct ButtonSet {
    int count;
    Button buttons[3];
};
constexpr ButtonSet kButtonSets[] = {
    {1, {kOk}},
    {2, {kOk, kCancel}},
    {3, {kAbort, kRetry, kIgnore}},
    {3, {kYes, kNo, kCancel}},
    {2, {kYes, kNo}},
    {2, {kRetry, kCancel}},
};
constexpr UINT kButtonMask = 0x0F;
constexpr UINT kIconMask = 0xF0;
constexpr UINT kDefaultButtonMask = 0xF00;
constexpr UINT kDefaultButtonShift = 8;

const char* icon_name(UINT type) {
    switch (type & kIconMask) {
        case 0x10:
            return "error";
        case 0x20:
            return "question";
        case 0x30:
            return "warning";
        case 0x40:
            return "information";
        default:
            return "none";
    }
}

// A button id from a name or a number; 0 when it is neither.
int parse_answer(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    std::size_t n = std::strcspn(text, " \t\r\n");
    if (n == 0) return 0;
    if (text[0] >= '0' && text[0] <= '9') return std::atoi(text);
    for (const Button& b : kAllButtons)
        if (std::strlen(b.name) == n && strncasecmp(b.name, text, n) == 0) return b.id;
    return 0;
}

const char* button_name(int id) {
    for (const Button& b : kAllButtons)
        if (b.id == id) return b.name;
    return "?";
}

int ask(const ButtonSet& set, int default_id) {
    char line[win32_posix::kAnswerLineSize];
    for (;;) {
        std::fprintf(stderr, "Answer (");
        for (int i = 0; i < set.count; ++i)
            std::fprintf(stderr, "%s%s", i ? "/" : "", set.buttons[i].name);
        std::fprintf(stderr, ", Enter = %s): ", button_name(default_id));
        std::fflush(stderr);
        if (!std::fgets(line, sizeof line, stdin)) return default_id;
        if (line[0] == '\n') return default_id;
        const int id = parse_answer(line);
        for (int i = 0; i < set.count; ++i)
            if (set.buttons[i].id == id) return id;
    }
}

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    UINT set_index = type & kButtonMask;
    if (set_index >= sizeof kButtonSets / sizeof kButtonSets[0]) set_index = 0;
    const ButtonSet& set = kButtonSets[set_index];
    int default_index = int((type & kDefaultButtonMask) >> kDefaultButtonShift);
    if (default_index >= set.count) default_index = 0;
    const int default_id = set.buttons[default_index].id;

    std::fprintf(stderr, "==== %s ====\n%s\n", caption ? caption : "Error", text ? text : "");
    int answer = default_id;
    if (set.count > 1) {
        const char* forced = win32_posix::env("WIN32_MESSAGEBOX_ANSWER");
        if (forced && parse_answer(forced) != 0)
            answer = parse_answer(forced);
        else if (isatty(STDIN_FILENO))
            answer = ask(set, default_id);
    }
    std::fprintf(stderr, "==== buttons: ");
    for (int i = 0; i < set.count; ++i)
        std::fprintf(stderr, "%s%s", i ? "/" : "", set.buttons[i].name);
    std::fprintf(stderr, ", icon: %s; answer: %s ====\n", icon_name(type), button_name(answer));
    std::fflush(stderr);
    return answer;
}
