// expected_trace.cpp - building expected call lines from the parts of
// expected_trace.txt, the file the Wine suite reads too.
#include "tests/launcher/e2e/expected_trace.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <utility>

#include "support/log_text.h"
#include "tests/common/expected_text.h"

namespace launcher_test {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Both members keep their defaults when the file lacks the data. With `archives` at 0, a line
// holding {N} expands to nothing.
struct TraceParts {
    int archives = 0;
    std::map<std::string, Lines> parts;
};

// The file read once; a part or a count it lacks shows as a test failure
// where the lines are compared.
const TraceParts& Parts() {
    // A function-local static is filled on the first call and lives until the program ends, so
    // Part() can hold a reference to it without copying.
    static const TraceParts parsed = [] {
        TraceParts t;
        std::ifstream in(HM_EXPECTED_TRACE_PATH);
        // Points into `t.parts`. Inserting into a std::map does not move its other elements, so
        // the pointer stays good while parts are added. Lines before the first header are dropped.
        Lines* part = nullptr;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            if (line.rfind("archives: ", 0) == 0) {
                t.archives = std::stoi(line.substr(10));
            } else if (line.front() == '[' && line.back() == ']') {
                // "[start]" gives the name "start". A header that occurs twice reopens the same
                // part, and its lines are appended.
                part = &t.parts[line.substr(1, line.size() - 2)];
            } else if (part) {
                part->push_back(line);
            }
        }
        return t;
    }();
    return parsed;
}

// One part with its placeholders filled; see expected_trace.txt.
Lines Part(const std::string& name, const Values& values) {
    const TraceParts& t = Parts();
    Lines out;
    const auto found = t.parts.find(name);
    if (found == t.parts.end()) return {"(no part [" + name + "] in expected_trace.txt)"};
    for (std::string line : found->second) {
        for (const auto& [key, value] : values) {
            // As the trace writes a string: control bytes escaped.
            std::string escaped;
            append_log_text(escaped, value);
            // An empty P is left unfilled on purpose: the check below then finds {P} and drops the
            // whole line. Any other empty value is filled in as nothing and its line stays.
            if (key != "P" || !value.empty())
                line = expected_text::Fill(line, "{" + key + "}", escaped);
        }
        if (line.find("{P}") != std::string::npos) continue;  // no extra folder
        if (line.find("{N}") == std::string::npos) {
            out.push_back(line);
            continue;
        }
        // One line is repeated for each archive before the next line is handled: with 3 archives,
        // a {N} line gives 0, 1, 2 in a row.
        for (int i = 0; i < t.archives; ++i)
            out.push_back(expected_text::Fill(line, "{N}", std::to_string(i)));
    }
    return out;
}

}  // namespace

Lines Cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Lines StartLines(const std::string& write_dir, int mode) {
    return Part("start", {{"I", "null"}, {"W", write_dir}, {"M", std::to_string(mode)}});
}

Lines SourceLines(const std::string& base, const std::string& game, const char* extra) {
    return Part("sources", {{"B", base}, {"G", game}, {"P", extra ? extra : ""}});
}

Lines LocaleLines(const std::string& base, const std::string& game, const std::string& locale) {
    return Part("locale", {{"B", base}, {"G", game}, {"L", locale}});
}

Lines GameLines(const GameStart& s) {
    return Part("game", {{"D", s.library},
                         {"F", s.pdb ? "true" : "false"},
                         {"C", s.class_name},
                         {"G", s.game},
                         {"A", s.arguments},
                         {"I", "null"}});
}

Lines FrameLines(int frames, int exit_code) {
    // The parentheses select the count constructor. `frames` must not be negative, since the cast
    // would turn it into a huge size.
    Lines out(std::size_t(frames), "IGame::OnPaint()");
    out.push_back("PostQuitMessage(" + std::to_string(exit_code) + ")");
    return out;
}

Lines ShutdownLines() {
    return Part("shutdown", {});
}

int Count(const Lines& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

std::string Joined(const std::vector<std::string>& args) {
    std::string out;
    // The blank depends on whether `out` is still empty, not on the position: {"a", "", "b"} gives
    // two blanks, while a leading empty argument adds none.
    for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
    return out;
}

}  // namespace launcher_test
