// expected_trace.cpp - building expected call lines.
#include "tests/launcher/e2e/expected_trace.h"

#include <algorithm>

#include "support/log_text.h"

namespace launcher_test {
namespace {

// As the trace writes a string: control bytes escaped.
std::string Quoted(const std::string& s) {
    std::string quoted = "\"";
    append_log_text(quoted, s);
    return quoted + "\"";
}

void AddArchives(Lines& out, const std::string& base, const std::string& game, const char* suffix,
                 int flags) {
    for (int i = 0; i < 64; ++i)
        out.push_back("fs::add_source(" +
                      Quoted(base + game + "/data" + std::to_string(i) + suffix) + ", " +
                      std::to_string(flags) + ")");
}

std::string AddSource(const std::string& path, int flags) {
    return "fs::add_source(" + Quoted(path) + ", " + std::to_string(flags) + ")";
}

}  // namespace

Lines Cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Lines StartLines(const std::string& write_dir, int mode) {
    return {"GetEngineDllVersion()", "ShowSplashscreen(instance, 159, 160, null)",
            "fs::init(" + Quoted(write_dir) + ", " + std::to_string(mode) +
                ", \"out/cache\", false, true)"};
}

Lines SourceLines(const std::string& base, const std::string& game, const char* extra) {
    Lines out;
    AddArchives(out, base, game, ".pak", 1);
    out.push_back(AddSource(base + game + "/Data", 7));
    out.push_back(AddSource(base + game + "_temp/Data", 5));
    if (extra && *extra) out.push_back(AddSource(base + extra + "/Data", 7));
    out.push_back(AddSource(base + "Engine/Data", 7));
    AddArchives(out, base, game, ".mpak", 35);
    return out;
}

Lines LocaleLines(const std::string& base, const std::string& game, const std::string& locale) {
    return {AddSource(base + game + "\\Data" + locale + ".pak", 1),
            AddSource(base + game + "\\Data" + locale, 1)};
}

Lines GameLines(const GameStart& s) {
    return {"InitializeGameScript(instance, " + Quoted(s.library) + ", " +
                (s.pdb ? "true" : "false") + ")",
            "CreateGame(" + Quoted(s.class_name) + ", instance, 1, " + Quoted(s.game) + ")",
            "HideSplashscreen()", "IGame::Initialize(" + Quoted(s.arguments) + ", 10, null, 0, 0)"};
}

Lines FrameLines(int frames, int exit_code) {
    Lines out(std::size_t(frames), "IGame::OnPaint()");
    out.push_back("PostQuitMessage(" + std::to_string(exit_code) + ")");
    return out;
}

Lines ShutdownLines() {
    return {"DestroyGame()", "UninitializeGameScript()", "CrashClose()", "fs::shutdown()"};
}

int Count(const Lines& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

std::string Joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
    return out;
}

}  // namespace launcher_test
