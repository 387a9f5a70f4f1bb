// data_sources.h - step 10: every archive and folder the game's files may lie
// in, handed to the file-system library in a fixed order with its flag word.
//
// With base directory B, game name G and extra data folder P:
//   1. "%s%s/data%d.pak" with B, G and 0..63          flag 0x01
//   2. B G "/Data"                                     flag 0x07
//   3. B G "_temp/Data"                                flag 0x05
//   4. B P "/Data", only when P is given and not empty flag 0x07
//   5. B "Engine/Data"                                 flag 0x07
//   6. "%s%s/data%d.mpak" with B, G and 0..63         flag 0x23
// 131 or 132 calls. Results are not looked at. A path that does not fit 260
// bytes is not added (logged), so a cut path never names another source.
#pragma once

// No <windows.h> here: the configuration step, which also mounts sources,
// includes the parse tree, whose type codes INT and FLOAT clash with it.

void MountDataSources(const char* base_dir, const char* game_name, const char* extra_data_folder);

// Adds the two sources of one "Locale" key L: B G "\Data" L ".pak", then
// B G "\Data" L, flag 0x01 each (a path that does not fit is not added).
void MountLocaleSources(const char* base_dir, const char* game_name, const char* locale);
