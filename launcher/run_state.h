// run_state.h - what WinMain keeps for the whole run.
//
// Every text buffer holds at most 259 characters and a NUL; every copy or
// append into one goes through ComposeText (bounded_text.h), which refuses
// what does not fit rather than cutting it.
//
// WinMain owns the one RunState. Its only heap block is argument_copy, freed
// by ShutDown (or by WinMain when the disk-space guard stops the start); the
// game object is the engine's, handed back with DestroyGame.
#pragma once

#include <windows.h>

#include "imports/engine_api.h"
#include "launcher/game_config.h"
#include "launcher/launcher_limits.h"
#include "support/string_base.h"

// What step 6 starts from before it reads the command line: the game's name
// and the configuration file, both relative to the base directory.
constexpr char kDefaultGameName[] = "HM";
constexpr char kDefaultConfigFile[] = "game.ini";

struct RunState {
    // As the platform passes them to WinMain.
    HINSTANCE instance = nullptr;
    char* arguments = nullptr;  // the command line without the program name
    int show_command = 0;

    HICON icon = nullptr;                 // step 4; may stay null
    char executable_dir[kPathSize] = {};  // ends in a separator, or is empty
    char base_dir[kPathSize] = {};
    string_base argument_copy;  // made at step 3, freed at the end

    char write_dir_value[kPathSize] = {};  // the registry's "WriteDir"
    bool write_dir_value_read = false;

    const char* game_name = kDefaultGameName;  // the default, or game_name_buffer
    char game_name_buffer[kPathSize] = {};
    const char* extra_data_folder = nullptr;  // none, or extra_data_buffer
    char extra_data_buffer[kPathSize] = {};
    const char* config_file_name = kDefaultConfigFile;  // the default, or inside g_ArgBuffer

    char write_dir[kPathSize] = {};
    int write_dir_mode = kWriteDirInDocuments;

    GameConfig config;  // class name, library path, FastInitializePDB

    IGame* game = nullptr;
    MSG message = {};
};
