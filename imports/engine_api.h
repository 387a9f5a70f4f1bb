// engine_api.h - what the launcher imports from the engine library (engine.dll).
//
// Calling order, each at most once unless marked: GetEngineDllVersion,
// ShowSplashscreen, Net::Repl::RunTest (only with "/repltest"),
// InitializeGameScript, CreateGame, HideSplashscreen, IGame::Initialize,
// IGame::OnPaint (any number of times), DestroyGame (only when a game object
// exists), UninitializeGameScript. All from the launcher's one thread.
// The game ends the run by posting WM_QUIT; its wParam is the exit code.
#pragma once

#include <windows.h>

#if defined(_WIN32) && defined(HM_BUILDING_ENGINE)
#define HM_ENGINE_API __declspec(dllexport)
#elif defined(_WIN32)
#define HM_ENGINE_API __declspec(dllimport)
#else
#define HM_ENGINE_API
#endif

// The only engine version the launcher runs with.
constexpr int kExpectedEngineVersion = 65537;  // 0x10001

class IGame {
public:
    // 0 on success, anything else on failure.
    virtual int Initialize(char* command_line, int show_command, HICON icon, unsigned long,
                           unsigned long) = 0;
    // One slice of the game's work; must return for messages to be handled.
    virtual void OnPaint() = 0;

protected:
    ~IGame() = default;
};

HM_ENGINE_API int GetEngineDllVersion();
HM_ENGINE_API void ShowSplashscreen(HINSTANCE instance, int bitmap_id, int string_id, HICON icon);
HM_ENGINE_API void HideSplashscreen();
HM_ENGINE_API void InitializeGameScript(HINSTANCE instance, const char* library_path, bool flag);
HM_ENGINE_API IGame* CreateGame(const char* class_name, HINSTANCE instance, int number,
                                const char* game_name);
HM_ENGINE_API void DestroyGame();
HM_ENGINE_API void UninitializeGameScript();

namespace Net::Repl {
HM_ENGINE_API void RunTest();
}
