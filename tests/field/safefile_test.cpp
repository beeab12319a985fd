/*
 * Checks that a save through SafeFile either replaces its target whole or leaves the old file as
 * it was, with no temporary beside it. The tests work in folders of their own and compare both the
 * bytes of the target and the full list of names in the folder. Most scenarios run for both kinds
 * of temporary file. Killed saves are played out in a forked child, and a failing write is
 * provoked with a process-wide file size limit that must be lifted again before results are
 * checked.
 */
#include "safefile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sorted because a directory iterator gives no fixed order. Names that begin with a dot are listed
// too, so hidden temporaries show up.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask 07777 drops the file type but keeps setuid, setgid and sticky along with the permission
// bits.
mode_t modeOf(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Runs `body` in a child process that dies without cleaning up, as a killed save would.
void inKilledChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A body that returns has already run the destructors of its locals. To look killed, it
        // must call _exit itself while its SafeFile is still in scope.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Fails when a signal ended the child, so a crash in the body is not mistaken for the staged
    // kill.
    ASSERT_TRUE(WIFEXITED(status));
}

const SafeFile::Temporary kBothKinds[] = {SafeFile::Temporary::Auto, SafeFile::Temporary::Named};

} // namespace

TEST(SafeFile, ReplacesContentAndLeavesNothingBeside) {
    const auto dir = tempDir("safe-replace");
    for (auto kind : kBothKinds) {
        SafeFile f((dir / "a.bin").string(), kind);
        std::string error;
        ASSERT_TRUE(f.open(error)) << error;
        // Small pieces through the buffer and one piece larger than it.
        f.write("head:");
        const std::string big(3 << 20, 'x');
        f.write(big);
        f.write(":tail");
        ASSERT_TRUE(f.commit(error)) << error;
        EXPECT_EQ(fileBytes(dir / "a.bin"), "head:" + big + ":tail");
        // f is still alive here, so commit itself, not the destructor, must have left the folder
        // with the target alone.
        EXPECT_EQ(entries(dir), std::vector<std::string>{"a.bin"});
    }
    std::string error;
    ASSERT_TRUE(writeFileSafely((dir / "a.bin").string(), "short", error)) << error;
    EXPECT_EQ(fileBytes(dir / "a.bin"), "short");
    // A batch synced once at the end replaces files just the same.
    for (auto kind : kBothKinds) {
        SafeFile f((dir / "a.bin").string(), kind, SafeFile::Sync::Later);
        ASSERT_TRUE(f.open(error)) << error;
        f.write("later");
        ASSERT_TRUE(f.commit(error)) << error;
        EXPECT_EQ(fileBytes(dir / "a.bin"), "later");
        EXPECT_EQ(entries(dir), std::vector<std::string>{"a.bin"});
    }
    EXPECT_TRUE(syncFolder(dir.string(), error)) << error;
}

TEST(SafeFile, SyncOfAMissingFolderNamesIt) {
    const auto dir = tempDir("safe-syncfolder") / "gone";
    std::string error;
    EXPECT_FALSE(syncFolder(dir.string(), error));
    // The whole message is compared, so a change of its wording must be made here too.
    EXPECT_EQ(error, dir.string() + ": cannot open the folder (No such file or directory)");
}

TEST(SafeFile, DiscardOrDestructionKeepsTheOldFile) {
    const auto dir = tempDir("safe-discard");
    writeFileBytes(dir / "a.txt", "old");
    for (auto kind : kBothKinds) {
        // Goes out of scope at the end of each round without a commit, so the destructor has to
        // drop what was written.
        SafeFile f((dir / "a.txt").string(), kind);
        std::string error;
        ASSERT_TRUE(f.open(error)) << error;
        f.write("new");
    }
    EXPECT_EQ(fileBytes(dir / "a.txt"), "old");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"a.txt"});
}

TEST(SafeFile, KilledSaveLeavesNoTemporaryAfterTheNextSave) {
    const auto dir = tempDir("safe-killed");
    writeFileBytes(dir / "a.vrd", "old");
    // The unnamed kind leaves nothing even when killed.
    inKilledChild([&] {
        SafeFile f((dir / "a.vrd").string());
        std::string error;
        if (f.open(error))
            f.write(std::string(3 << 20, 'z'));
        ::_exit(0);
    });
    EXPECT_EQ(entries(dir), std::vector<std::string>{"a.vrd"});
    // The named kind leaves its temporary file; a file of another name must stay.
    inKilledChild([&] {
        // The 3 MB written below exceed the buffer, so the temporary holds real data when the
        // child exits.
        SafeFile f((dir / "a.vrd").string(), SafeFile::Temporary::Named);
        std::string error;
        if (f.open(error))
            f.write(std::string(3 << 20, 'y'));
        ::_exit(0);
    });
    // The name starts like a hidden sibling of a.vrd, so a cleanup that matched on that beginning
    // alone would delete it.
    writeFileBytes(dir / ".a.vrd.other", "not ours");
    // The target, the stale temporary and the unrelated file.
    ASSERT_EQ(entries(dir).size(), 3u);
    EXPECT_EQ(fileBytes(dir / "a.vrd"), "old");

    // The next save removes the stale file, but does not take a save in progress for one.
    SafeFile busy((dir / "a.vrd").string(), SafeFile::Temporary::Named);
    std::string error;
    ASSERT_TRUE(busy.open(error)) << error;
    // Opening busy has already removed the stale file, before any commit. The expected list is in
    // sorted order: a dot comes before a letter, and the temporary's name after .a.vrd.other.
    EXPECT_EQ(entries(dir),
              (std::vector<std::string>{".a.vrd.other", busy.temporaryName(), "a.vrd"}));
    // A second save to the same target while busy is open: it must succeed and yet leave the
    // temporary of busy in place.
    ASSERT_TRUE(writeFileSafely((dir / "a.vrd").string(), "new", error)) << error;
    EXPECT_EQ(fileBytes(dir / "a.vrd"), "new");
    EXPECT_TRUE(fs::exists(dir / busy.temporaryName()));
    busy.discard();
    EXPECT_EQ(entries(dir), (std::vector<std::string>{".a.vrd.other", "a.vrd"}));
}

TEST(SafeFile, KeepsTheModeOfTheOldFile) {
    const auto dir = tempDir("safe-mode");
    for (auto kind : kBothKinds) {
        // The setuid, setgid and sticky bits too, which a write may clear.
        for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755), mode_t(04755), mode_t(02750),
                            mode_t(01644), mode_t(06711)}) {
            writeFileBytes(dir / "m", "old");
            // Set after the bytes are written, since the umask limits the mode of a newly created
            // file and writing can clear the special bits.
            ASSERT_EQ(::chmod((dir / "m").c_str(), mode), 0);
            SafeFile f((dir / "m").string(), kind);
            std::string error;
            ASSERT_TRUE(f.open(error) && f.write("new") && f.commit(error)) << error;
            EXPECT_EQ(modeOf(dir / "m"), mode);
        }
    }
    // A new file gets the usual mode: 0666 less the umask.
    const mode_t mask = ::umask(022);
    std::string error;
    ASSERT_TRUE(writeFileSafely((dir / "fresh").string(), "x", error)) << error;
    ::umask(mask);
    // Clearing the bits of 022 from 0666 takes write permission from group and others, which gives
    // 0644.
    EXPECT_EQ(modeOf(dir / "fresh"), mode_t(0644));
}

TEST(SafeFile, WritesThroughSymbolicLinks) {
    const auto dir = tempDir("safe-link");
    fs::create_directories(dir / "real");
    writeFileBytes(dir / "real" / "data.vrd", "old");
    // A relative link to a relative link.
    fs::create_symlink("real/data.vrd", dir / "hop");
    // Relative targets count from the folder that holds the link, so link.vrd leads through hop to
    // real/data.vrd whatever the working directory is.
    fs::create_symlink("hop", dir / "link.vrd");
    std::string error;
    ASSERT_TRUE(writeFileSafely((dir / "link.vrd").string(), "new", error)) << error;
    // Renaming a new file over the link's own path would turn the link into a regular file and
    // leave real/data.vrd old.
    EXPECT_TRUE(fs::is_symlink(dir / "link.vrd"));
    EXPECT_TRUE(fs::is_symlink(dir / "hop"));
    EXPECT_EQ(fileBytes(dir / "real" / "data.vrd"), "new");
    // A dangling link creates its target.
    fs::create_symlink("real/later.vrd", dir / "dangling");
    ASSERT_TRUE(writeFileSafely((dir / "dangling").string(), "made", error)) << error;
    EXPECT_EQ(fileBytes(dir / "real" / "later.vrd"), "made");
    // A loop is an error, not a hang.
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    EXPECT_FALSE(writeFileSafely((dir / "loop1").string(), "x", error));
    // The message must name the path the caller gave.
    EXPECT_NE(error.find("loop1"), std::string::npos) << error;
}

TEST(SafeFile, RefusedTargetsNameTheFileAndTheReason) {
    const auto dir = tempDir("safe-refuse");
    // The inner folder makes it visible if a refused save removed or replaced the directory.
    fs::create_directories(dir / "folder.vrd" / "keep");
    // Opening a pipe for writing blocks until a reader comes, so a save that simply opened its
    // target would hang here.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path target;
        const char* reason;
    };
    const Case cases[] = {
        {dir / "missing" / "x.vrd", "No such file or directory"},
        {dir / "folder.vrd", "Is a directory"},
        {dir / "pipe", "not a regular file"},
        {"", "without a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string error;
        EXPECT_FALSE(writeFileSafely(c.target.string(), "x", error));
        EXPECT_NE(error.find(c.target.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::exists(dir / "folder.vrd" / "keep"));
    // Neither the missing folder nor a temporary may have been created by the refused saves.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"folder.vrd", "pipe"}));
}

TEST(SafeFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
    const auto dir = tempDir("safe-full");
    writeFileBytes(dir / "a.vrd", "old content");
    // A file size limit stands in for a full disk: the write fails with the system's reason.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG; by default the signal would
    // end the test process.
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for every file this process writes, the test's own output included, so
    // outcomes are collected here and checked once it is lifted.
    std::vector<std::pair<bool, std::string>> results;
    for (auto kind : kBothKinds) {
        SafeFile f((dir / "a.vrd").string(), kind);
        std::string error;
        bool ok = f.open(error);
        if (ok) {
            // 3 MB against a limit of 4096 bytes. The result of write is not looked at, because
            // commit has to report the earlier failure.
            f.write(std::string(3 << 20, 'n'));
            ok = f.commit(error);
        }
        results.emplace_back(ok, error);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    for (const auto& [ok, error] : results) {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find("a.vrd"), std::string::npos) << error;
        EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    }
    EXPECT_EQ(fileBytes(dir / "a.vrd"), "old content");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"a.vrd"});
}
