// game_config.cpp - acting on the configuration file's keys.
//
// Nothing here includes <windows.h>: its types INT and FLOAT would clash with
// the parse tree's type codes of the same names.

#include "launcher/game_config.h"

#include "cblparse/cblparse.h"
#include "imports/filesystem_api.h"
#include "launcher/bounded_text.h"
#include "launcher/data_sources.h"
#include "launcher/launcher_log.h"
#include "support/ascii.h"

namespace {

// The key's text, or null (logged) when its first parameter is not a string.
const char* ReadStringParameter(const CBLPARSE_KEYWORD* key) {
    const CBLPARSE_PARAM* first = key->params;
    if (!first || first->type != STRING) {
        LogLauncherError("configuration key \"%s\" needs a string, passed over", key->name);
        return nullptr;
    }
    // Null is reserved for a wrong type, so a null value becomes "" and still passes the callers'
    // pointer test.
    const char* text = static_cast<const CBLPARSE_STRING*>(first)->value;
    return text ? text : "";
}

bool IsNonzeroInt(const CBLPARSE_PARAM* first) {
    // The type code is tested before the cast, because static_cast checks nothing itself; 1 and -1
    // both give true.
    return first && first->type == INT && static_cast<const CBLPARSE_INT*>(first)->value != 0;
}

void ApplyKey(const ConfigPlace& place, GameConfig& config, const CBLPARSE_KEYWORD* key) {
    if (ascii_equal_no_case(key->name, "GameClassName")) {
        if (const char* text = ReadStringParameter(key)) {
            if (!ComposeText(config.game_class_name, {text}))
                LogLauncherError("game class name \"%s\" is too long, not taken", text);
        }
    } else if (ascii_equal_no_case(key->name, "GameDLL")) {
        if (const char* text = ReadStringParameter(key)) {
            // The path is itself a source of the join, so the result is built apart and copied
            // back only once it fits. With "C:\HM\" in place, "game.dll" gives "C:\HM\game.dll"; a
            // second GameDLL key would append to that, not replace it. The copy back cannot be
            // refused, as both buffers hold kPathSize.
            char joined[kPathSize];
            if (ComposeText(joined, {config.game_library_path, text}))
                ComposeText(config.game_library_path, {joined});
            else
                LogLauncherError("game library path \"%s%s\" is too long, not taken",
                                 config.game_library_path, text);
        }
    } else if (ascii_equal_no_case(key->name, "CrashCanShowMessageBox")) {
        CrashShowMessageBox(IsNonzeroInt(key->params));
    } else if (ascii_equal_no_case(key->name, "Locale")) {
        if (const char* text = ReadStringParameter(key))
            MountLocaleSources(place.base_dir, place.game_name, text);
    } else if (ascii_equal_no_case(key->name, "FastInitializePDB")) {
        config.fast_initialize_pdb = true;
    }
}

}  // namespace

void ReadGameConfig(const ConfigPlace& place, GameConfig& config) {
    // The defaults go in before parsing, so the early return below leaves a complete
    // configuration, and GameDLL finds the directory it appends to.
    ComposeText(config.game_class_name, {"Game"});
    ComposeText(config.game_library_path, {place.executable_dir});
    config.fast_initialize_pdb = false;

    CBLPARSE_KEYWORD* head = ParseScriptFile(place.config_file_name);
    if (!head) return;
    for (const CBLPARSE_KEYWORD* key = head; key; key = key->next) ApplyKey(place, config, key);
    // Freed only after the loop, since ApplyKey reads names and string values straight out of the
    // tree.
    delete head;
}
