// guards_test.cpp - wrong engine version, a second instance (and "-ami"), the
// disk-space line at 200 MB, with registry captions and texts present, empty,
// absent, too long or of the wrong form; and the disk-space guard on a real
// small tmpfs, where the free space comes from statvfs.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "tests/common/expected_text.h"
#include "tests/common/posix_message_box.h"
#include "tests/launcher/e2e/expected_trace.h"
#include "tests/launcher/e2e/launcher_runner.h"

namespace launcher_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

using expected_text::Box;

// A whole run with the defaults from the sandbox root with "--wd".
Lines FullRun(const Sandbox& box, const std::vector<std::string>& args) {
    const std::string base = box.root() + "\\";
    // The braces fill GameStart in member order, from library to arguments. FrameLines(1, 0)
    // expects a single frame, so `args` has to carry "-frames=1".
    return Cat({StartLines(base + "HM\\out", 5), SourceLines(base, "HM"),
                GameLines({LauncherDir(), false, "Game", "HM", Joined(args)}), FrameLines(1, 0),
                ShutdownLines()});
}

TEST(Guards, AWrongEngineVersionStopsBeforeAnythingElse) {
    // The values lie on both sides of 65537, with zero and its negative, so a check by range or by
    // magnitude alone would let one of them through.
    for (const char* version : {"65536", "65538", "0", "-65537"}) {
        SCOPED_TRACE(version);
        Sandbox box;
        Launch run{{"--wd", "-frames=1"}};
        run.env["DEMO_ENGINE_VERSION"] = version;
        const Result r = RunLauncher(box, run);
        // Stopping at a guard also ends with exit code 0, so only the trace and the box tell this
        // run from a full one.
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_THAT(r.calls, ElementsAre("GetEngineDllVersion()"));
        EXPECT_EQ(r.err, Box("Error...", "Invalid engine dll version!", "OK", "error", "OK"));
    }
}

// Holds the single-instance mutex as another live process would: a shared
// lock on its lock file in the sandbox's runtime directory.
class MutexHolder {
public:
    // O_CLOEXEC keeps the launcher from inheriting the descriptor. A flock lock belongs to the
    // open file description, so an inherited copy would hold it even after this object closed its
    // own. The runtime directory must exist already; the Sandbox constructor makes it.
    explicit MutexHolder(const Sandbox& box)
        : fd_(open((box.RuntimeDir() + "/win32-mutex-Global_Lumenforge4HMMutex").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        // Without the lock the tests would see no second instance and fail for a misleading
        // reason, so the whole test program stops here.
        if (fd_ < 0 || flock(fd_, LOCK_SH) != 0) std::abort();
    }
    // Closing the only descriptor releases the lock; the lock file itself stays in the sandbox.
    ~MutexHolder() { close(fd_); }
    // A copy would close the same descriptor twice, and the second close could hit an unrelated
    // file that had reused the number.
    MutexHolder(const MutexHolder&) = delete;
    MutexHolder& operator=(const MutexHolder&) = delete;

private:
    int fd_;
};

// `registry` holds raw .reg data, quotes and escapes included, while `caption` and `text` are the
// plain strings the box should show.
struct BoxTextCase {
    const char* name;
    std::optional<std::map<std::string, std::string>> registry;  // none: no file
    std::string caption;
    std::string text;
};

TEST(Guards, ASecondInstanceStopsWithTheRegistryOrDefaultTexts) {
    // One character more than the longest text taken, so the case below expects the default text
    // beside a registry caption of 259 characters.
    const std::string too_long = "\"" + std::string(260, 't') + "\"";
    const BoxTextCase cases[] = {
        {"no registry file", std::nullopt, "Harrowmere Error", "Harrowmere is already running"},
        {"texts from the registry",
         std::map<std::string, std::string>{
             {"AlreadyRunningCaption", "\"Busy\""},
             {"AlreadyRunningText", "\"Close the \\\"other\\\" one\""}},
         "Busy", "Close the \"other\" one"},
        {"present but empty",
         std::map<std::string, std::string>{{"AlreadyRunningCaption", "\"\""},
                                            {"AlreadyRunningText", "\"\""}},
         "Harrowmere Error", "Harrowmere is already running"},
        {"a text of 259 characters fits, 260 do not",
         std::map<std::string, std::string>{
             {"AlreadyRunningCaption", "\"" + std::string(259, 'c') + "\""},
             {"AlreadyRunningText", too_long}},
         std::string(259, 'c'), "Harrowmere is already running"},
    };
    for (const BoxTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        if (c.registry) box.WriteRegistry(*c.registry);
        // Declared after the sandbox, so the lock is taken before the launcher starts and let go
        // before the folder is removed.
        MutexHolder other(box);
        const Result r = RunLauncher(box, {{"--wd", "-frames=1"}});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_THAT(r.calls, ElementsAre("GetEngineDllVersion()"));
        EXPECT_EQ(r.err, Box(c.caption, c.text, "OK", "error", "OK"));
    }
}

TEST(Guards, AmiLetsASecondInstanceRun) {
    // The second form shows that the switch also counts in the middle of a longer argument.
    for (const char* ami : {"-ami", "x-amix"}) {
        SCOPED_TRACE(ami);
        Sandbox box;
        MutexHolder other(box);
        const std::vector<std::string> args = {"--wd", ami, "-frames=1"};
        const Result r = RunLauncher(box, {args});
        EXPECT_EQ(r.exit_code, 0);
        // FullRun joins the same `args`, so this also checks that the game receives the switch
        // with the rest, as in "--wd -ami -frames=1".
        EXPECT_THAT(r.calls, ElementsAreArray(FullRun(box, args)));
        EXPECT_EQ(r.err, "");
    }
}

TEST(Guards, AMutexThatCannotBeMadeForAnotherReasonLetsTheStartGoOn) {
    // No runtime directory: no handle, and a path error rather than
    // ERROR_ACCESS_DENIED, so this is not taken for another instance.
    Sandbox box;
    const std::vector<std::string> args = {"--wd", "-frames=1"};
    Launch run{args};
    // Nothing creates this folder. Process applies `run.env` over its defaults, so this replaces
    // the sandbox's own runtime directory.
    run.env["XDG_RUNTIME_DIR"] = box.Path("missing");
    const Result r = RunLauncher(box, run);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_THAT(r.calls, ElementsAreArray(FullRun(box, args)));
    EXPECT_EQ(r.err, "");
}

TEST(Guards, AnAmiInstanceStillHoldsTheMutexAndACrashLeavesNoLock) {
    Sandbox box;
    // The large frame count keeps this instance running until it is killed below.
    Process first(box, {{"--wd", "-ami", "-frames=1000000"}});
    // A painted frame proves that the first instance is past its mutex step. Without this wait the
    // second could get there first and run in full.
    ASSERT_TRUE(first.WaitForLog("IGame::OnPaint()"));

    const Result second = RunLauncher(box, {{"--wd", "-frames=1"}});
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_THAT(second.calls, ElementsAre("GetEngineDllVersion()"));
    EXPECT_THAT(second.err, HasSubstr("Harrowmere is already running"));

    first.Signal(SIGKILL);  // no shutdown at all
    // Wait() returns only when the process is dead and the kernel has closed its files, which
    // drops its locks. Starting the third run earlier could still meet the held mutex.
    EXPECT_EQ(first.Wait().term_signal, SIGKILL);
    const std::vector<std::string> args = {"--wd", "-frames=1"};
    const Result third = RunLauncher(box, {args});
    EXPECT_EQ(third.exit_code, 0);
    EXPECT_THAT(third.calls, ElementsAreArray(FullRun(box, args)));
}

// The defaults describe a run that passes: a case with only a name and a byte count expects no box
// and a full trace.
struct DiskCase {
    const char* name;
    const char* free_bytes;
    const char* answer = nullptr;  // WIN32_MESSAGEBOX_ANSWER, or none
    std::optional<std::map<std::string, std::string>> registry = std::nullopt;
    bool stops = false;
    std::string caption = "";  // expected box, when there is one
    std::string text = "";     // "{W}" stands for the write directory
};

constexpr const char* kDefaultDiskCaption = "Free disk space warning";
// {W} is left in the text because the write directory is known only once ExpectDisk has made its
// sandbox.
std::string DefaultDiskText(int missing) {
    return "You have insufficient disk space on drive {W}\nPlease free up " +
           std::to_string(missing) + " MB of disk space and run this game again.";
}

void ExpectDisk(const DiskCase& c) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    if (c.registry) box.WriteRegistry(*c.registry);
    const std::vector<std::string> args = {"--wd", "-frames=1"};
    Launch run{args};
    // Replaces the large default that Process would otherwise set.
    run.env["WIN32_FREE_DISK_BYTES"] = c.free_bytes;
    if (c.answer) run.env["WIN32_MESSAGEBOX_ANSWER"] = c.answer;
    const Result r = RunLauncher(box, run);
    const std::string write_dir = box.root() + "\\HM\\out";
    EXPECT_EQ(r.exit_code, 0);
    if (c.stops) {
        EXPECT_THAT(r.calls, ElementsAreArray(StartLines(write_dir, 5)));  // no source added
    } else {
        EXPECT_THAT(r.calls, ElementsAreArray(FullRun(box, args)));
    }
    // An empty caption marks a case in which no box may appear, so standard error must be empty as
    // well.
    if (c.caption.empty()) {
        EXPECT_EQ(r.err, "");
        return;
    }
    const std::string text = expected_text::Fill(c.text, "{W}", write_dir);
    // Cases that set no answer but expect a stop rely on an unanswered box counting as OK.
    EXPECT_EQ(r.err, Box(c.caption, text, "OK/Cancel", "warning", c.stops ? "OK" : "Cancel"));
}

TEST(Guards, TheDiskSpaceLineIsAt200Megabytes) {
    // The missing amount is 200 less the whole megabytes free. 209,715,200 bytes are exactly 200
    // MB and pass; one byte less leaves 199 whole megabytes, so 1 is missing. 104,857,600 bytes
    // are 100 MB and miss 100.
    const DiskCase cases[] = {
        {"exactly 209,715,200 bytes pass", "209715200"},
        {"plenty passes", "5000000000"},
        {"209,715,199 bytes miss 1 MB; OK stops", "209715199", nullptr, std::nullopt, true,
         kDefaultDiskCaption, DefaultDiskText(1)},
        {"100 MB miss 100", "104857600", nullptr, std::nullopt, true, kDefaultDiskCaption,
         DefaultDiskText(100)},
        {"an empty disk misses 200", "0", "ok", std::nullopt, true, kDefaultDiskCaption,
         DefaultDiskText(200)},
        {"Cancel goes on", "209715199", "cancel", std::nullopt, false, kDefaultDiskCaption,
         DefaultDiskText(1)},
    };
    for (const DiskCase& c : cases) ExpectDisk(c);
}

TEST(Guards, TheDiskWarningTakesRegistryTextsOnlyOfTheRightForm) {
    auto texts = [](const std::string& caption, const std::string& text) {
        return std::map<std::string, std::string>{{"FreeDiskSpaceWarningCaption", caption},
                                                  {"FreeDiskSpaceWarningText", text}};
    };
    // One byte under the line, so each case shows a box and the %d in a text becomes 1.
    const char* kLow = "209715199";
    // A text is used when it has no conversion, %s alone, or %s followed by %d; %% stands for a
    // percent sign. Any other form falls back to the default text. The caption is judged
    // separately, which is why "C" still shows beside a default text.
    const DiskCase cases[] = {
        {"registry caption and text", kLow, nullptr,
         texts("\"Low disk\"", "\"Drive %s: %d MB short (100%% sure)\""), true, "Low disk",
         "Drive {W}: 1 MB short (100% sure)"},
        {"present but empty", kLow, nullptr, texts("\"\"", "\"\""), true, kDefaultDiskCaption,
         DefaultDiskText(1)},
        {"%d before %s", kLow, nullptr, texts("\"C\"", "\"%d MB on %s\""), true, "C",
         DefaultDiskText(1)},
        {"two %s", kLow, nullptr, texts("\"C\"", "\"%s %s %d\""), true, "C", DefaultDiskText(1)},
        {"another conversion", kLow, nullptr, texts("\"C\"", "\"%s %d %x\""), true, "C",
         DefaultDiskText(1)},
        {"a width", kLow, nullptr, texts("\"C\"", "\"%s %5d\""), true, "C", DefaultDiskText(1)},
        {"%n", kLow, nullptr, texts("\"C\"", "\"%s %d%n\""), true, "C", DefaultDiskText(1)},
        {"a lone % at the end", kLow, nullptr, texts("\"C\"", "\"%s %d %\""), true, "C",
         DefaultDiskText(1)},
        {"no conversion", kLow, nullptr, texts("\"C\"", "\"Disk full\""), true, "C", "Disk full"},
        {"the drive alone", kLow, nullptr, texts("\"C\"", "\"Free space on %s\""), true, "C",
         "Free space on {W}"},
        {"%d alone", kLow, nullptr, texts("\"C\"", "\"%d MB short\""), true, "C",
         DefaultDiskText(1)},
    };
    for (const DiskCase& c : cases) ExpectDisk(c);
}

// A tmpfs of a given size mounted on a folder for the object's lifetime.
// Mounting needs root or CAP_SYS_ADMIN; when it is refused, error() says why.
class TmpfsMount {
public:
    // The folder must exist before the mount. A refusal does not throw, so the caller has to ask
    // mounted() before relying on the size.
    TmpfsMount(std::string dir, const std::string& size) : dir_(std::move(dir)) {
        const std::string options = "size=" + size + ",mode=0755";
        if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            error_ = "mounting a tmpfs (" + options + ") on " + dir_ +
                     " was refused (needs root or CAP_SYS_ADMIN): " + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~TmpfsMount() {
        // Lazily if something still holds it, so the sandbox can go.
        if (mounted_ && umount(dir_.c_str()) != 0) umount2(dir_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::string dir_;
    // Set only after a successful mount, so the destructor does not try to unmount a folder this
    // object never mounted.
    bool mounted_ = false;
    std::string error_;
};

// Bytes available to an unprivileged writer on the file system holding `dir`,
// as statvfs reports them; -1 when statvfs fails.
long long AvailableBytes(const std::string& dir) {
    struct statvfs st;
    if (statvfs(dir.c_str(), &st) != 0) return -1;
    // f_bavail counts blocks of f_frsize bytes and leaves out those reserved for root. Both are
    // widened before multiplying so that the product cannot overflow a 32-bit type: 16,384 blocks
    // of 4,096 bytes give 67,108,864, or 64 MB.
    return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

// `box` and `stops` are separate because Cancel shows the warning and still lets the start go on.
struct RealDiskCase {
    const char* name;
    const char* size;        // of the tmpfs
    long long filler_bytes;  // written into it before the run
    const char* answer;      // WIN32_MESSAGEBOX_ANSWER, or none
    bool box;                // whether the warning shows
    bool stops;              // whether the start stops
};

TEST(Guards, TheDiskGuardReadsARealSmallFileSystem) {
    constexpr long long kMiB = 1024 * 1024;
    const RealDiskCase cases[] = {
        // 64 MB, none used: 136 MB missing.
        {"an empty 64 MB tmpfs; OK stops", "64m", 0, "ok", true, true},
        // 10.5 MB used: 53.5 MB free, so the launcher's own small writes
        // cannot move the whole megabytes the box shows.
        {"a 64 MB tmpfs partly filled; OK stops", "64m", 21 * kMiB / 2, "ok", true, true},
        {"a 64 MB tmpfs partly filled; Cancel goes on", "64m", 21 * kMiB / 2, "cancel", true,
         false},
        // A tmpfs size is a limit, not memory taken: 256 MB free, no box.
        {"a 256 MB tmpfs is above the line", "256m", 0, nullptr, false, false},
    };
    for (const RealDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        // The mount needs an existing folder, and this one is the launcher's write directory, the
        // place whose free space the guard looks at.
        box.MakeDir("HM/out");
        const std::string mount_dir = box.Path("HM/out");
        // Declared after the sandbox, so it is unmounted before the sandbox removes its folder.
        TmpfsMount tmpfs(mount_dir, c.size);
        // GTEST_SKIP returns from the test body, so one refused mount skips the remaining cases
        // too.
        if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.error();
        if (c.filler_bytes > 0) {
            // The temporary stream is flushed and closed at the end of this statement, so the
            // filler is already counted when the free space is read below.
            std::ofstream(mount_dir + "/filler.bin", std::ios::binary)
                << std::string(static_cast<std::size_t>(c.filler_bytes), 'f');
        }
        const long long before = AvailableBytes(mount_dir);
        ASSERT_GE(before, 0) << "statvfs " << mount_dir << ": " << std::strerror(errno);

        const std::vector<std::string> args = {"--wd", "-frames=1"};
        Launch run{args};
        // Process sets this variable by default. It has to be absent here, or the launcher would
        // take the large figure instead of asking the file system.
        run.unset.push_back("WIN32_FREE_DISK_BYTES");
        if (c.answer) run.env["WIN32_MESSAGEBOX_ANSWER"] = c.answer;
        const Result r = RunLauncher(box, run);
        // The run wrote nothing that moved the free space across a megabyte.
        EXPECT_EQ(AvailableBytes(mount_dir) / kMiB, before / kMiB);

        const std::string write_dir = box.root() + "\\HM\\out";
        EXPECT_EQ(r.exit_code, 0);
        if (c.stops) {
            EXPECT_THAT(r.calls, ElementsAreArray(StartLines(write_dir, 5)));
        } else {
            EXPECT_THAT(r.calls, ElementsAreArray(FullRun(box, args)));
        }
        if (!c.box) {
            // Guards the case itself: the absence of a box means something only if the tmpfs
            // really had 200 MB or more free.
            EXPECT_GE(before, 200 * kMiB);
            EXPECT_EQ(r.err, "");
            continue;
        }
        // Free space is rounded down, so the missing amount is rounded up. An empty 64 MB file
        // system misses 200 - 64 = 136; with 10.5 MB used, 53.5 MB free counts as 53 and 147 are
        // missing.
        const int missing = static_cast<int>(200 - before / kMiB);
        ASSERT_GT(missing, 0) << "the tmpfs has " << before << " bytes free";
        const std::string text = expected_text::Fill(DefaultDiskText(missing), "{W}", write_dir);
        EXPECT_EQ(r.err, Box(kDefaultDiskCaption, text, "OK/Cancel", "warning",
                             c.stops ? "OK" : "Cancel"));
    }
}

}  // namespace
}  // namespace launcher_test
