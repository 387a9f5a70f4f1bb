// game_config.h - step 12: the keys the launcher takes from the configuration
// file (by default "game.ini"), read with the script parser through the
// mounted sources.
//
// Before the file: game class "Game", game library path = the executable
// directory, FastInitializePDB false. Each top-level keyword, in order, is
// compared case-insensitively with:
//   GameClassName(s)          the class name becomes the text (a later key wins)
//   GameDLL(s)                the text is appended to the library path
//   CrashCanShowMessageBox(i) CrashShowMessageBox(true) for an int other than
//                             0, false for 0 or any other type; once per key
//   Locale(s)                 two locale sources (data_sources.h)
//   FastInitializePDB()       the flag becomes true
// Keywords inside blocks are not visited. A file that cannot be read or parsed
// leaves every default (the parser logs why).
//
// When a file declares these keys otherwise, so that a key has no first
// parameter or one of another type: GameClassName, GameDLL and Locale are
// passed over (logged); CrashCanShowMessageBox without a parameter passes
// false, like any parameter that is not a nonzero int. A null string value
// counts as the empty text. A class name or library path that would not fit
// 260 bytes is refused and the earlier value stays (logged).
//
// No <windows.h> here: the parse tree's type codes INT and FLOAT clash with it.
#pragma once

#include "launcher/launcher_limits.h"

struct GameConfig {
    char game_class_name[kPathSize] = {};
    char game_library_path[kPathSize] = {};
    bool fast_initialize_pdb = false;
};

// Where the configuration is read from and where locale sources go.
struct ConfigPlace {
    const char* config_file_name;
    const char* executable_dir;
    const char* base_dir;
    const char* game_name;
};

void ReadGameConfig(const ConfigPlace& place, GameConfig& config);
