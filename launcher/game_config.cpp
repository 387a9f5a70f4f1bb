// game_config.cpp - acting on the configuration file's keys.

// The real windows.h declares the types INT and FLOAT, which are the names of
// the tree's type codes: here windows.h comes first, with its two names moved
// aside, so that the codes keep theirs.
#if defined(_WIN32)
#define INT WINDOWS_INT
#define FLOAT WINDOWS_FLOAT
#include <windows.h>
#undef INT
#undef FLOAT
#endif

#include "game_config.h"

#include "bounded_text.h"
#include "data_sources.h"
#include "filesystem_api.h"
#include "launcher_log.h"
#include "parser/cblparse.h"
#include "parser/parse_tree.h"

namespace {

// The key's text, or null (logged) when its first parameter is not a string.
const char* StringParameter(const CBLPARSE_KEYWORD* key) {
    const CBLPARSE_PARAM* first = key->params;
    if (!first || first->type != STRING) {
        LogLauncherError("configuration key \"%s\" needs a string, passed over", key->name);
        return nullptr;
    }
    const char* text = static_cast<const CBLPARSE_STRING*>(first)->value;
    return text ? text : "";
}

bool IsNonzeroInt(const CBLPARSE_PARAM* first) {
    return first && first->type == INT && static_cast<const CBLPARSE_INT*>(first)->value != 0;
}

void ApplyKey(RunState& state, const CBLPARSE_KEYWORD* key) {
    if (EqualNoCase(key->name, "GameClassName")) {
        if (const char* text = StringParameter(key)) {
            if (!ComposeText(state.game_class_name, {text}))
                LogLauncherError("game class name \"%s\" is too long, not taken", text);
        }
    } else if (EqualNoCase(key->name, "GameDLL")) {
        if (const char* text = StringParameter(key)) {
            char joined[kPathSize];
            if (ComposeText(joined, {state.game_library_path, text}))
                ComposeText(state.game_library_path, {joined});
            else
                LogLauncherError("game library path \"%s%s\" is too long, not taken",
                                 state.game_library_path, text);
        }
    } else if (EqualNoCase(key->name, "CrashCanShowMessageBox")) {
        CrashShowMessageBox(IsNonzeroInt(key->params));
    } else if (EqualNoCase(key->name, "Locale")) {
        if (const char* text = StringParameter(key)) MountLocaleSources(state, text);
    } else if (EqualNoCase(key->name, "FastInitializePDB")) {
        state.fast_initialize_pdb = true;
    }
}

}  // namespace

void ReadGameConfig(RunState& state) {
    ComposeText(state.game_class_name, {"Game"});
    ComposeText(state.game_library_path, {state.executable_dir});
    state.fast_initialize_pdb = false;

    CBLPARSE_KEYWORD* head = ParseScriptFile(state.config_file_name);
    if (!head) return;
    for (const CBLPARSE_KEYWORD* key = head; key; key = key->next) ApplyKey(state, key);
    delete head;
}
