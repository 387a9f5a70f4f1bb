// win_main.cpp - the entry point: the boot sequence, the message loop and the
// shutdown, step by step.
//
// Only the start-up guards and a failing IGame::Initialize end the run early;
// every other missing or failing item falls back to its default. One more
// early end is the launcher's own: when CreateGame gives no game object there
// is nothing to run, so the splash is hidden, everything is torn down in the
// usual order (without DestroyGame) and the exit code is kNoGameExitCode.
#include <windows.h>

#include <cstring>

#include "imports/engine_api.h"
#include "imports/filesystem_api.h"
#include "launcher/command_line.h"
#include "launcher/data_sources.h"
#include "launcher/directories.h"
#include "launcher/game_config.h"
#include "launcher/guards.h"
#include "launcher/launcher_log.h"
#include "launcher/message_loop.h"
#include "launcher/run_state.h"
#include "launcher/shutdown.h"
#include "launcher/splash.h"

namespace {

constexpr const char* kCacheDir = "out/cache";
constexpr const char* kReplTestOption = "/repltest";

// Step 11: looked for in the whole command line, program name included.
void RunReplTestIfAsked() {
    if (std::strstr(GetCommandLineA(), kReplTestOption)) Net::Repl::RunTest();
}

// Step 13: the engine gets the library path only when there is one.
void InitializeScript(const RunState& state) {
    if (state.config.game_library_path[0] != '\0')
        InitializeGameScript(state.instance, state.config.game_library_path,
                             state.config.fast_initialize_pdb);
}

int ShutDownWithoutGame(RunState& state) {
    LogLauncherError("CreateGame(\"%s\") gave no game object; shutting down",
                     state.config.game_class_name);
    ShutDown(state);
    return kNoGameExitCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int show_command) {
    if (!CheckEngineVersion()) return kGuardStopExitCode;            // 1
    if (!CheckSingleInstance(arguments)) return kGuardStopExitCode;  // 2

    RunState state;
    state.instance = instance;
    state.arguments = arguments;
    state.show_command = show_command;

    FindExecutableDirectory(state);  // 3
    FindBaseDirectory(state);
    ShowIconAndSplash(state);                                                 // 4
    ReadWriteDirValue(state);                                                 // 5
    ReadCommandLineOptions(state);                                            // 6
    ChooseWriteDirectory(state);                                              // 7
    fs::init(state.write_dir, state.write_dir_mode, kCacheDir, false, true);  // 8
    if (!CheckFreeDiskSpace(state.write_dir)) {                               // 9
        // The splash, the file system and the icon go with the process.
        string_free(state.argument_copy);
        return kGuardStopExitCode;
    }
    MountDataSources(state.base_dir, state.game_name, state.extra_data_folder);  // 10
    RunReplTestIfAsked();                                                        // 11
    ReadGameConfig({state.config_file_name, state.executable_dir, state.base_dir, state.game_name},
                   state.config);  // 12
    InitializeScript(state);       // 13
    state.game = CreateGame(state.config.game_class_name, state.instance, kCreateGameNumber,
                            state.game_name);  // 14
    HideSplashscreen();                        // 15
    if (!state.game) return ShutDownWithoutGame(state);
    if (state.game->Initialize(state.arguments, state.show_command, state.icon, 0, 0) != 0)
        ExitProcess(kInitializeFailedExitCode);  // 16: no teardown

    const int exit_code = RunMessageLoop(state.game, &state.message);  // 17
    ShutDown(state);                                                   // 18
    return exit_code;
}
