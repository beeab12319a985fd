// File names that are not UTF-8: kept as bytes from the command line to open() in every mode, and
// through the window's File > Open, drops and Recent files.
#include "apptest.h"
#include "recentfeature.h"

#include "localname.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ByteRun {
    int code = -1; // -1: did not end within the time limit
    std::string err;
};

// vireo with arguments passed as bytes (QProcess would pass them through QString), without a
// display, ended after 60 s. Leading "VIREO_NAME=VALUE" words go to its environment.
ByteRun vireoBytes(std::vector<std::string> args) {
    const fs::path errFile = appTempDir("names-stderr") / "err.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        if (kv.rfind("DISPLAY=", 0) != 0 && kv.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            kv.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(kv);
    }
    while (!args.empty() && args.front().rfind("VIREO_", 0) == 0) { // NAME=VALUE first
        env.push_back(args.front());
        args.erase(args.begin());
    }
    args.insert(args.begin(), VIREO_BINARY_DIR "/vireo");
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ByteRun r;
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0)
        return r;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = fileBytes(errFile);
    return r;
}

// Names that are not UTF-8, and some that are, for the round trip.
const std::string kNames[] = {
    "plain.vrd",
    "\xd0\xbf\xd0\xbe\xd0\xbb\xd0\xb5.vrd", // UTF-8 Cyrillic
    "\xf0\x9f\x93\xa1.vrd",                 // a 4-byte sequence
    "latin1 \xe9t\xe9.vrd",                 // Latin-1: not UTF-8
    "\xff\xfe.vrd",
    "cut \xe2\x82.vrd",       // a sequence cut short
    "overlong \xc0\xaf.vrd",  // an overlong "/"
    "surrogate \xed\xb2\x80", // an encoded surrogate
    // Every other malformed form, and the valid sequences at the edges of each length.
    "\xe0\x80\xaf \xe0\x9f\xbf",                // overlong in three bytes
    "\xf0\x80\x80\xaf \xf0\x8f\xbf\xbf",        // overlong in four bytes
    "\xc1\xbf \xc0\x80",                        // overlong in two bytes
    "\xf4\x90\x80\x80 \xf5\x80\x80\x80",        // beyond U+10FFFF
    "\xed\xa0\xbd\xed\xb2\xa9",                 // a surrogate pair, each half encoded
    "\x80 \xbf\xbf",                            // continuation bytes alone
    "\xe2\x28\xa1 \xf0\x9f\x93 \xd0",           // a bad continuation, cut short at the end
    "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", // U+0080, U+07FF, U+0800, U+FFFF
    "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",         // U+10000, U+10FFFF
};

} // namespace

TEST(FileNames, BytesSurviveTheWayThroughAQString) {
    for (const std::string& n : kNames) {
        SCOPED_TRACE(n);
        const QString q = nameFromBytes(n);
        EXPECT_EQ(nameBytes(q), n);
        // Valid UTF-8 is the text it spells; QFile's own decoding loses the other bytes.
        if (QString::fromUtf8(n).toUtf8().toStdString() == n)
            EXPECT_EQ(q, QString::fromUtf8(n));
        else
            EXPECT_NE(
                QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(n))).toStdString(),
                n);
    }
    EXPECT_EQ(nameBytes(nameFromUrl(QUrl::fromEncoded("file:///tmp/a%FF%20b.vrd"))),
              "/tmp/a\xff b.vrd");
    EXPECT_EQ(nameFromUrl(QUrl("https://example.org/a.vrd")), QString());
}

TEST(FileNames, EveryModeOpensANameThatIsNotUtf8) {
    const fs::path dir = appTempDir("names-modes");
    const std::string in = (dir / "in \xff\xe9.vrd").string();
    writeVrd(in, 4, 3, 2, 250, false, true, true); // with an X component for --export-frames
    const std::string out = (dir / "out \xfe.vrd").string();
    const std::string png = (dir / "pic \xfe.png").string();
    const std::string csv = (dir / "line \xfe.csv").string();
    const std::string frames = (dir / "frames \xfe").string();
    const std::vector<std::string> runs[] = {
        {"--info", in},
        {"--convert", in, out},
        {"--export-csv", csv, in},
        {"--export-image", png, in, "--size", "64x48"},
        {"--export-frames", frames, in, "--frames", "2", "--size", "64x48"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        const ByteRun r = vireoBytes(args);
        EXPECT_EQ(r.code, 0) << r.err;
    }
    // A calculation: the solver receives both names as their bytes.
    const std::string model = (dir / "model \xff.wzk").string();
    writeFileBytes(model, std::string(269, '\0'));
    const std::string result = (dir / "result \xfe.vrd").string();
    const ByteRun calc = vireoBytes({"VIREO_SOLVER=" VIREO_TEST_SOLVER, "--calculate", model,
                                     result, "--x", "-1,1,2", "--y", "-1,1,2", "--z", "1,1,0"});
    EXPECT_EQ(calc.code, 0) << calc.err;
    EXPECT_TRUE(fs::is_regular_file(result));
    for (const std::string& f :
         {out, png, csv, frames + "/frame-000.png", frames + "/frame-001.png"})
        EXPECT_TRUE(fs::is_regular_file(f)) << f;
    // A missing file of such a name is named with its bytes.
    const std::string missing = (dir / "none \xff.vrd").string();
    const ByteRun r = vireoBytes({"--export-image", png, missing});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind(missing + ": cannot open the file", 0), 0u) << r.err;
}

TEST(FileNames, TheWindowOpensSuchANameEveryWay) {
    const fs::path dir = appTempDir("names-window");
    const std::string bytes = (dir / "field \xff\xe9.vrd").string();
    writeVrd(bytes, 4, 3, 2);
    const QString name = nameFromBytes(bytes);

    // From the command line, as main() hands the arguments over.
    auto w = openWindow({name});
    EXPECT_TRUE(waitFor([] { return fieldStore().anyLoaded; })) << w->LastMessage.toStdString();
    ASSERT_FALSE(w->feature<RecentFeature>()->RecentFiles.empty());
    EXPECT_EQ(w->feature<RecentFeature>()->RecentFiles.front(), bytes);

    // File > Open: Qt's dialog shows the bytes as U+FFFD; the one file that looks so is opened.
    fieldStore() = FieldStore{};
    const QString shown = QFile::decodeName(QByteArray::fromStdString(bytes));
    ASSERT_NE(nameBytes(shown), bytes);
    EXPECT_EQ(nameBytes(existingName(shown)), bytes);
    w->FileOpen1Accept(existingName(shown));
    EXPECT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();

    // A drop carries the bytes percent-encoded.
    fieldStore() = FieldStore{};
    const QByteArray url = "file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/");
    EXPECT_TRUE(w->feature<RecentFeature>()->openDroppedFiles({QUrl::fromEncoded(url)}));
    EXPECT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();

    // Recent files keep the bytes and open them again.
    fieldStore() = FieldStore{};
    w->feature<RecentFeature>()->openRecentFile(
        nameFromBytes(w->feature<RecentFeature>()->RecentFiles.front()));
    EXPECT_TRUE(fieldStore().anyLoaded) << w->LastMessage.toStdString();
    EXPECT_EQ(w->feature<RecentFeature>()->RecentFiles.front(), bytes);
    EXPECT_EQ(w->feature<RecentFeature>()->RecentFiles.size(), 1u);
}
