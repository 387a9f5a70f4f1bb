// game_tree.h - configuration texts the end-to-end cases put into a sandbox.
#pragma once

namespace launcher_test {

// Declares the five keys the launcher acts on, as a game.ini does.
constexpr const char* kKeyDeclarations =
    "!GameClassName(s)\n"
    "!GameDLL(s)\n"
    "!CrashCanShowMessageBox(i)\n"
    "!Locale(s)\n"
    "!FastInitializePDB()\n";

// Where the launcher finds game.ini under a base directory: the game's Data.
constexpr const char* kConfigPath = "HM/Data/game.ini";

}  // namespace launcher_test
