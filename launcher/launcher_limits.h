// launcher_limits.h - every bound and fixed number of the launcher, each with
// its reason. Constants only: nothing here allocates, reads or decides.
#pragma once

#include <cstddef>
#include <cstdint>

// Paths, names and values of the run state: the platform's path limit, 259
// characters and a NUL. Every copy or append into one is refused, not cut,
// when it does not fit (bounded_text.h).
constexpr std::size_t kPathSize = 260;

// The argument table is fixed so that splitting the command line never
// allocates: the module path, then each argument, each with its NUL. A
// command line is a handful of options; what does not fit is not taken.
constexpr std::size_t kArgBufferSize = 1024;
// Entries of g_Argv, the module path included; the same reason.
constexpr int kMaxArgs = 64;
// The module path at the start of g_ArgBuffer is read with this limit, below
// kPathSize: entry 0 is only compared with the option prefixes, never used as
// a path, so a cut module path loses nothing and leaves the arguments room.
constexpr std::size_t kModulePathLimit = 256;

// Caption and text buffers of the already-running box: one short line each,
// the size the registry values are written for.
constexpr std::size_t kAlreadyRunningTextSize = 260;
// Caption, text and message buffers of the disk-space warning: a paragraph
// with a write directory (up to kPathSize) formatted into it. A longer message
// is cut: it is shown, never used as a path.
constexpr std::size_t kDiskWarningTextSize = 1024;

// One launcher error line, formatted before it goes to the log: room for two
// paths and the words around them. A longer line is cut (it is a message, not
// a path).
constexpr std::size_t kLogLineSize = 1024;

// The disk holding the write directory needs this much room to start: saves,
// the cache and the logs grow there, and a game that runs out of room loses
// saves; below it the user is warned first.
constexpr uint64_t kBytesPerMegabyte = 1048576;  // 0x100000
constexpr uint64_t kRequiredFreeMegabytes = 200;

// Numbered archives per pattern: data0 to data63, the names releases and
// patches are shipped under; each is added whether it exists or not.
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

// The constant CreateGame is given.
constexpr int kCreateGameNumber = 1;

// Exit codes of the runs that end early.
constexpr int kGuardStopExitCode = 0;         // a start-up guard stopped the start
constexpr int kInitializeFailedExitCode = 1;  // IGame::Initialize failed
// CreateGame gave no game object: nothing can run, and the caller should
// see a failure; the same code as a game that fails to initialise.
constexpr int kNoGameExitCode = 1;
