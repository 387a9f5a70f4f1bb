// launcher_limits.h - every bound and fixed number of the launcher, with its
// reason.
#pragma once

#include <cstddef>
#include <cstdint>

// Paths, names and values of the run state: the platform's path limit, 259
// characters and a NUL.
constexpr std::size_t kPathSize = 260;

// The argument table: the module path, then each argument, each with its NUL.
constexpr std::size_t kArgBufferSize = 1024;
// Entries of g_Argv, the module path included.
constexpr int kMaxArgs = 64;
// The module path at the start of g_ArgBuffer is read with this limit.
constexpr std::size_t kModulePathLimit = 256;

// Caption and text buffers of the already-running box.
constexpr std::size_t kAlreadyRunningTextSize = 260;
// Caption, text and message buffers of the disk-space warning.
constexpr std::size_t kDiskWarningTextSize = 1024;

// The disk holding the write directory needs this much room to start.
constexpr uint64_t kBytesPerMegabyte = 1048576;  // 0x100000
constexpr uint64_t kRequiredFreeMegabytes = 200;

// Numbered archives per pattern: data0 to data63.
constexpr int kArchiveCount = 64;

// Flag words handed to fs::add_source with each kind of source.
constexpr int kFlagArchive = 0x01;       // "%s%s/data%d.pak"
constexpr int kFlagDataFolder = 0x07;    // the game's, the extra and the engine's Data
constexpr int kFlagTempFolder = 0x05;    // the game's "_temp/Data"
constexpr int kFlagPatchArchive = 0x23;  // "%s%s/data%d.mpak"
constexpr int kFlagLocale = 0x01;        // both locale sources

// The write-directory modes handed to fs::init.
constexpr int kWriteDirInDocuments = 1;
constexpr int kWriteDirUnderBase = 5;

// Resources handed to the engine.
constexpr int kIconGroupId = 161;
constexpr int kSplashBitmapId = 159;
constexpr int kProductNameStringId = 160;

// The constant CreateGame is given.
constexpr int kCreateGameNumber = 1;

// Exit codes of the runs that end early.
constexpr int kGuardStopExitCode = 0;         // a start-up guard stopped the start
constexpr int kInitializeFailedExitCode = 1;  // IGame::Initialize failed
// CreateGame gave no game object: nothing can run, and the caller should
// see a failure; the same code as a game that fails to initialise.
constexpr int kNoGameExitCode = 1;
