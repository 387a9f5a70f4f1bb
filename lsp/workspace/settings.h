// settings.h - what the editor's settings tell the server: the root folder
// include names resolve in, the entry scripts, and the values of the '%'
// variables, handed to every parse through the five variable callbacks.
//
// Contract:
// - A variable answers only for a name given for its own type, compared byte
//   for byte. A float given as NAME answers for any member, one given as
//   NAME.M only for member M, and is preferred over NAME. A later variable of
//   the same name and type replaces an earlier one.
// - String values hold at most kStringVariableSize - 1 bytes (cut at a
//   character), so that they fit the parser's buffer with its NUL.
// - The callbacks read the Settings record passed as `varlist` and keep
//   nothing.
#pragma once

#include <string>
#include <vector>

#include "cblparse/cblparse.h"

struct SettingVariable {
    std::string name;  // "pos" or "pos.y" for a float's member
    CBLPARSE_TYPE type = INT;
    int int_value = 0;
    float numbers[4] = {};  // a float's value, a vector's components
    std::string text;       // a string's value
    std::string shown;      // the value as a hover shows it
};

struct Settings {
    std::string root;                  // an absolute folder; empty: none (documents stand alone)
    std::vector<std::string> entries;  // names relative to the root, or absolute
    bool entries_given = false;        // false: "game.ini" under the root
    std::vector<SettingVariable> variables;

    // The variable `name` (with `member`, 0 for none) of `type`, or null.
    const SettingVariable* Find(const std::string& name, char member, CBLPARSE_TYPE type) const;
};

// The type's name as settings and hovers spell it: "int", "float", ...
const char* ShownTypeName(CBLPARSE_TYPE type);

// The callbacks over a Settings record passed as `varlist`; none at all when
// the settings give no variable (a '%' reference is then an error, as in the
// game's own configuration file).
CBLPARSE_CALLBACKS SettingsCallbacks(const Settings& settings);
