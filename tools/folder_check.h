// folder_check.h - whether a narrow name is a folder, as the file system
// would take that name.
//
// Narrow names are in the code page of the system's file calls (the ANSI
// one on Windows, plain bytes on POSIX); the check goes through the same
// calls, so it agrees with the file-system library on names outside ASCII.
// Never throws; a name that cannot be queried is no folder.
#pragma once

#include <string>

bool IsFolder(const std::string& name);
