// expected_trace.h - the call lines a run should trace, built from the parts
// of the boot sequence, so that each case states only what differs. The parts
// are those of expected_trace.txt, which the Wine suite reads as well.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace launcher_test {

using Lines = std::vector<std::string>;

Lines Cat(std::initializer_list<Lines> parts);

// Steps 1, 4 and 8: version, splash (no icon on POSIX), fs::init.
Lines StartLines(const std::string& write_dir, int mode);
// Step 10: the 131 or 132 sources of base B, game name G and extra folder P.
Lines SourceLines(const std::string& base, const std::string& game, const char* extra = nullptr);
// The two sources of one "Locale" key.
Lines LocaleLines(const std::string& base, const std::string& game, const std::string& locale);

// Steps 13 to 16.
struct GameStart {
    std::string library;  // the whole game library path
    bool pdb = false;
    std::string class_name = "Game";
    std::string game = "HM";
    std::string arguments;  // the argument string Initialize gets
};
Lines GameLines(const GameStart& start);
// The demo game's frames and its quit code.
Lines FrameLines(int frames, int exit_code);
// Step 18 with a game object.
Lines ShutdownLines();

// How many times `line` occurs.
int Count(const Lines& lines, const std::string& line);

// The argument string the launcher passes on: the arguments joined by blanks.
std::string Joined(const std::vector<std::string>& args);

}  // namespace launcher_test
