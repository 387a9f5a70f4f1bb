// data_sources.cpp - the fixed mounting order.
#include "launcher/data_sources.h"

#include <cstdio>
#include <string>

#include "imports/filesystem_api.h"
#include "launcher/bounded_text.h"
#include "launcher/launcher_limits.h"
#include "launcher/launcher_log.h"

namespace {

// Builds the path of each data source in a local buffer and hands it to fs::add_source with its
// flags. MountDataSources keeps the order, using AddNumberedArchives for the numbered files and
// AddComposed for single folders; MountLocaleSources needs only AddComposed. A path that does not
// fit is logged and skipped, and the sources after it are still tried.
void AddComposed(std::initializer_list<const char*> parts, int flags) {
    char path[kPathSize];
    if (!ComposeText(path, parts)) {
        std::string whole;  // only for the log line
        for (const char* part : parts) whole += part ? part : "";
        LogLauncherError("source \"%s\" is too long, not added", whole.c_str());
        return;
    }
    fs::add_source(path, flags);
}

void AddNumberedArchives(const char* base_dir, const char* game_name, const char* pattern,
                         int flags) {
    for (int i = 0; i < kArchiveCount; ++i) {
        char path[kPathSize];
        // The pattern must take two strings and an int, in that order: "C:/g/", "HM" and 7 give
        // "C:/g/HM/data7.pak". snprintf returns the length it needed, so sizeof path or more means
        // a cut path.
        const int n = std::snprintf(path, sizeof path, pattern, base_dir, game_name, i);
        if (n < 0 || std::size_t(n) >= sizeof path) {
            LogLauncherError("archive %d of \"%s%s\" is too long, not added", i, base_dir,
                             game_name);
            continue;
        }
        fs::add_source(path, flags);
    }
}

}  // namespace

void MountDataSources(const char* base_dir, const char* game_name, const char* extra_data_folder) {
    AddNumberedArchives(base_dir, game_name, "%s%s/data%d.pak", kFlagArchive);
    // No separator is put after base_dir, so a non-empty one must bring its own.
    AddComposed({base_dir, game_name, "/Data"}, kFlagDataFolder);
    AddComposed({base_dir, game_name, "_temp/Data"}, kFlagTempFolder);
    if (extra_data_folder && extra_data_folder[0] != '\0')
        AddComposed({base_dir, extra_data_folder, "/Data"}, kFlagDataFolder);
    AddComposed({base_dir, "Engine/Data"}, kFlagDataFolder);
    AddNumberedArchives(base_dir, game_name, "%s%s/data%d.mpak", kFlagPatchArchive);
}

void MountLocaleSources(const char* base_dir, const char* game_name, const char* locale) {
    AddComposed({base_dir, game_name, "\\Data", locale, ".pak"}, kFlagLocale);
    AddComposed({base_dir, game_name, "\\Data", locale}, kFlagLocale);
}
