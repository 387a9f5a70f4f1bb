// engine_exports.cpp - the demo engine library's exported functions
// (engine_api.h); the game object's own methods are in demo_game.cpp. Each
// call is traced on 'ENGN' (engine_trace.h); the game object is the demo game
// for the class "Game" and none for any other class.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imports/engine_api.h"
#include "platform/standins/engine/demo_game.h"
#include "platform/standins/engine/engine_trace.h"
#include "platform/standins/engine/splash_window.h"

namespace {

// The version this library reports; DEMO_ENGINE_VERSION (a decimal int)
// reports another, so that the launcher's version guard can be tried.
int EngineVersion() {
    const char* v = std::getenv("DEMO_ENGINE_VERSION");
    if (!v || !*v) return kExpectedEngineVersion;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (errno != 0 || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return kExpectedEngineVersion;
    return int(n);
}

// The one game object, between CreateGame and DestroyGame.
demo::DemoGame* g_game = nullptr;

}  // namespace

int GetEngineDllVersion() {
    engine_trace::Line("GetEngineDllVersion").write();
    return EngineVersion();
}

void ShowSplashscreen(HINSTANCE instance, int bitmap_id, int string_id, HICON icon) {
    engine_trace::Line("ShowSplashscreen")
        .instance(instance)
        .number(bitmap_id)
        .number(string_id)
        .icon(icon)
        .write();
    ShowSplashWindow(instance, bitmap_id, string_id, icon);
}

void HideSplashscreen() {
    engine_trace::Line("HideSplashscreen").write();
    HideSplashWindow();
}

void InitializeGameScript(HINSTANCE instance, const char* library_path, bool flag) {
    engine_trace::Line("InitializeGameScript")
        .instance(instance)
        .text(library_path)
        .flag(flag)
        .write();
}

IGame* CreateGame(const char* class_name, HINSTANCE instance, int number, const char* game_name) {
    engine_trace::Line("CreateGame")
        .text(class_name)
        .instance(instance)
        .number(number)
        .text(game_name)
        .write();
    if (!class_name || std::strcmp(class_name, "Game") != 0) return nullptr;
    // A second CreateGame replaces the first game rather than leaking it.
    delete g_game;
    g_game = new (std::nothrow) demo::DemoGame();
    return g_game;
}

void DestroyGame() {
    engine_trace::Line("DestroyGame").write();
    delete g_game;
    g_game = nullptr;
}

void UninitializeGameScript() {
    engine_trace::Line("UninitializeGameScript").write();
}

namespace Net::Repl {
void RunTest() {
    engine_trace::Line("Net::Repl::RunTest").write();
}
}  // namespace Net::Repl
