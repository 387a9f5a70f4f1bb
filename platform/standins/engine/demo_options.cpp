// demo_options.cpp - reading the demo game's options.
#include "platform/standins/engine/demo_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/standins/engine/engine_limits.h"

namespace demo {
namespace {

// The whole of `text` as an int in [low, high].
bool ParseInt(const std::string& text, long low, long high, int* out) {
    // Without this test an empty value, as in "-frames=", would pass as 0, since strtol stops at
    // the terminator at once.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would look like a bad
    // number.
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    // "12x" stops at 'x' and fails here; *out is written only on success, so the caller's value
    // survives a bad one.
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *out = int(n);
    return true;
}

// "-name=value" or "-name": the value after '=' of `word` when it names
// `option`; `has_value` tells which form it was.
bool MatchOption(const std::string& word, const char* option, std::string* value, bool* has_value) {
    const std::size_t n = std::strlen(option);
    if (word.compare(0, n, option) != 0) return false;
    if (word.size() == n) {
        *has_value = false;
        return true;
    }
    // A longer word sharing the prefix is no match: "-poster" has 'e' where "-post" needs '='.
    if (word[n] != '=') return false;
    *has_value = true;
    *value = word.substr(n + 1);
    return true;
}

}  // namespace

// Words are applied left to right, so "-frames=3 -frames=5" gives 5, while a bad second value
// keeps 3. Unknown words leave ok true and are skipped without being reported.
Options ReadOptions(const char* arguments, std::vector<std::string>* rejected) {
    Options o;
    const char* p = arguments ? arguments : "";
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        // Trailing blanks bring the loop here with an empty word at the end of the string.
        if (p == start) break;
        const std::string word(start, p);
        std::string value;
        bool has_value = false;
        bool ok = true;
        if (MatchOption(word, "-frames", &value, &has_value)) {
            ok = has_value && ParseInt(value, 0, engine_limits::kMaxFrames, &o.frames);
        } else if (MatchOption(word, "-exit", &value, &has_value)) {
            ok = has_value && ParseInt(value, INT_MIN, INT_MAX, &o.exit_code);
        } else if (MatchOption(word, "-fail_init", &value, &has_value)) {
            int code = 1;
            // The bare form keeps code at 1; "-fail_init=0" is refused because a zero fail_code
            // means success.
            ok = !has_value || (ParseInt(value, INT_MIN, INT_MAX, &code) && code != 0);
            if (ok) o.fail_code = code;
        } else if (MatchOption(word, "-post", &value, &has_value)) {
            ok = has_value &&
                 ParseInt(value, 0, engine_limits::kMaxPostsPerFrame, &o.posts_per_frame);
        } else if (MatchOption(word, "-sigint_at", &value, &has_value)) {
            ok = has_value && ParseInt(value, 1, engine_limits::kMaxFrames, &o.sigint_at_frame);
        }
        if (!ok && rejected) rejected->push_back(word);
    }
    return o;
}

}  // namespace demo
