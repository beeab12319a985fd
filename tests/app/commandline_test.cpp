// The command line: unknown options, "--", the checks of OUT, and a window without a display.
#include "apptest.h"
#include "headlessrun.h"

#include "commands.h"
#include "exportimage.h"
#include "modeargs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

struct VireoRun {
    int code;
    QString out, err;
};

// vireo in a process with no display, unless `display` names one.
VireoRun vireo(const QStringList& args, const QString& workDir = {}, const QString& display = {}) {
    // 60000 is the time limit in milliseconds, so a run that hangs ends as a failure and does not
    // block the suite.
    const HeadlessRun r = runHeadless(args, 60000, workDir, display);
    return {r.code, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison proves
// something only if one side is known to have content.
QByteArray bytesOf(const fs::path& p) {
    QFile f(q(p));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parses in this process and returns the file names found. No value from runHeadlessCommand means
// that no mode took the arguments, which is expected for each list passed here.
std::vector<std::string> filesOf(std::vector<std::string> args) {
    // The pointers lead into the strings of args, so the program name is inserted first: a later
    // insertion could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    args.insert(args.begin(), "vireo");
    for (std::string& a : args)
        argv.push_back(a.data());
    std::vector<std::string> files;
    EXPECT_FALSE(runHeadlessCommand(int(argv.size()), argv.data(), files).has_value());
    return files;
}

} // namespace

TEST(CommandLine, RefusedArgumentsExitOneWithOneLineAndWriteNothing) {
    const auto dir = appTempDir("cmdline");
    const fs::path in = dir / "in.vrd";
    writeVrd(in.string(), 3, 2, 1);
    // A field file under a picture's name: it passes the check of OUT's ending, so the check for
    // OUT being the input is reached. Its bytes are compared at the end.
    fs::copy_file(in, dir / "pic.png");
    // A folder whose name ends in .vrd passes the ending check too, and so reaches the check for
    // folders.
    fs::create_directories(dir / "folder.vrd");
    const QByteArray data = bytesOf(in);
    // Only some of the refusals end with this hint, so the table spells out for each case whether
    // it is expected.
    const QString help = " (see vireo --help)";
    const struct {
        QStringList args;
        QString says; // the whole line
    } cases[] = {
        {{"-x"}, "vireo: unknown option -x" + help},
        {{q(in), "--bogus"}, "vireo: unknown option --bogus" + help},
        {{q(in), "--info"}, "vireo: --info must be the first argument" + help},
        {{"--info", "-q", q(in)}, "vireo --info: unknown option -q" + help},
        {{"--version", "x"}, "vireo --version: unexpected argument x"},
        {{"--convert", q(in), q(dir / "out.png")},
         "vireo --convert: OUT must end in .vrd, not \"" + q(dir / "out.png") + "\""},
        {{"--convert", q(in), q(dir) + "/"},
         "vireo --convert: OUT must end in .vrd, not \"" + q(dir) + "/\""},
        {{"--convert", q(in), q(dir / "folder.vrd")},
         "vireo --convert: " + q(dir / "folder.vrd") + " is a folder"},
        {{"--export-image", q(in), q(in)},
         "vireo --export-image: OUT must end in .png or .bmp, not \"" + q(in) + "\"" + help},
        {{"--export-image", q(dir / "out.jpg"), q(in)},
         "vireo --export-image: OUT must end in .png or .bmp, not \"" + q(dir / "out.jpg") + "\"" +
             help},
        {{"--export-image", q(dir / "pic.png"), q(dir / "pic.png")},
         "vireo --export-image: OUT " + q(dir / "pic.png") + " is the input file" + help},
        {{"--export-image", q(dir / "pic.png"), q(dir / "." / "pic.png")},
         "vireo --export-image: OUT " + q(dir / "pic.png") + " is the input file" + help},
        // The mode named again among its options.
        {{"--info", q(in), "--info"}, "vireo --info: --info is given twice" + help},
        // What --export-frames misses, all at once.
        {{"--export-frames"},
         "vireo --export-frames: needs DIR FILE --frames N: DIR, FILE and --frames N are "
         "missing" +
             help},
        {{"--export-frames", q(dir / "frames"), q(in)},
         "vireo --export-frames: needs DIR FILE --frames N: --frames N is missing" + help},
        {{"--export-frames", "--frames", "3", q(dir / "frames")},
         "vireo --export-frames: needs DIR FILE --frames N: FILE is missing" + help},
        // --calculate: a result is a .vrd file, an axis runs upwards.
        {{"--calculate", q(dir / "m.nec"), q(dir / "out.txt"), "--x", "-1,1,10", "--y", "-1,1,10",
          "--z", "0,0,0"},
         "vireo --calculate: RESULT must end in .vrd, not \"" + q(dir / "out.txt") + "\""},
        {{"--calculate", q(dir / "m.nec"), q(dir / "out.vrd"), "--x", "-1,1,10", "--y", "1,-1,10",
          "--z", "0,0,0"},
         "vireo --calculate: --y: START 1 lies above STOP -1: an axis runs upwards"},
        // --antenna of a file that is neither a deck nor a model.
        {{"--export-image", q(dir / "a.png"), q(in), "--antenna", q(dir / "notes.txt")},
         q(dir / "notes.txt") +
             ": neither a NEC-2 deck (no GW ... GE geometry cards) nor a .wzk model"},
    };
    // The text has a line starting with GE but no GW card, so GE alone must not make a file count
    // as a deck.
    writeFileBytes(dir / "notes.txt", "Some notes\nGE is not here alone\n");
    // A deck with geometry, excitation and frequency cards, so that the --calculate cases are
    // refused for the ending of RESULT or for the axis, not for their input.
    writeFileBytes(dir / "m.nec", "CM dipole\nCE\nGW 1 5 0 -0.5 1 0 0.5 1 0.001\nGE 0\n"
                                  "EX 0 1 3 0 1 0\nFR 0 1 0 0 145 0\nEN\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const VireoRun r = vireo(c.args);
        EXPECT_EQ(r.code, 1);
        // Compares the whole of the error output, so an extra warning or a second line fails as
        // well.
        EXPECT_EQ(r.err.toStdString(), (c.says + "\n").toStdString());
        EXPECT_EQ(r.out.toStdString(), "");
    }
    EXPECT_EQ(bytesOf(in), data);
    EXPECT_EQ(bytesOf(dir / "pic.png"), data);
    // The listing is sorted by name and includes hidden files, so a temporary file left behind by
    // a refused run would show up here.
    EXPECT_EQ(QDir(q(dir)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"folder.vrd", "in.vrd", "m.nec", "notes.txt", "pic.png"}));
    // The listing above does not descend into folders, so this one is checked on its own.
    EXPECT_TRUE(fs::is_empty(dir / "folder.vrd"));
}

// A model or a deck only becomes a field through a calculation: every mode that loads a field file
// refuses one in a line, and none of them waits in the calculation setup (a hang fails here after
// the helper's time limit).
TEST(CommandLine, ModesThatLoadFieldFilesRefuseModelsAndDecks) {
    const auto dir = appTempDir("cmdline-models");
    const QString model = q(dir / "m.wzk"), deck = q(dir / "d.nec");
    writeFileBytes(model.toStdString(), std::string(2000, '\0'));
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the program reads it.
    std::ofstream(deck.toStdString()) << "GW 1 9 0 0 0 0 0 1 0.001\nGE\nFR 0 1 0 0 14\nEN\n";
    for (const QString& in : {model, deck}) {
        const QString says = in.endsWith(".wzk")
                                 ? in + " is an antenna model, not a field file"
                                 : in + " is a NEC-2 deck (an antenna model), not a field file";
        // --convert takes the input first and OUT second, while the exports take OUT first. Both
        // orders have to find the input and refuse it.
        const QStringList runs[] = {
            {"--info", in},
            {"--convert", in, q(dir / "out.vrd")},
            {"--export-image", q(dir / "out.png"), in},
            {"--export-csv", q(dir / "out.csv"), in},
        };
        for (const QStringList& args : runs) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const VireoRun r = vireo(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err.toStdString(), (says + "\n").toStdString());
        }
    }
    // After the eight runs (two inputs, four modes) only the inputs are left: no refused run
    // created its output.
    EXPECT_EQ(QDir(q(dir)).entryList(QDir::Files | QDir::Hidden), QStringList({"d.nec", "m.wzk"}));
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
    const auto dir = appTempDir("cmdline-dashes");
    writeVrd((dir / "-x.vrd").string(), 3, 2, 1);
    // These names are only parsed, not opened, so -r.vrd need not exist.
    EXPECT_EQ(filesOf({"--", "-x.vrd", "-r.vrd"}), (std::vector<std::string>{"-x.vrd", "-r.vrd"}));
    // Only the first "--" ends the options; the second is a file name.
    EXPECT_EQ(filesOf({"a.vrd", "--", "--"}), (std::vector<std::string>{"a.vrd", "--"}));
    // A single dash is a name, not an option.
    EXPECT_EQ(filesOf({"-"}), std::vector<std::string>{"-"});

    // Runs inside the folder, so that the name itself starts with a dash. A full path would start
    // with a slash and never look like an option.
    const VireoRun info = vireo({"--info", "--", "-x.vrd"}, q(dir));
    EXPECT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("\"-x.vrd\""));
    const VireoRun convert = vireo({"--convert", "--", "-x.vrd", "-y.vrd"}, q(dir));
    EXPECT_EQ(convert.code, 0) << convert.err.toStdString();
    // -x.vrd was written above and is not empty, so a missing output could not pass as equal.
    EXPECT_EQ(bytesOf(dir / "-y.vrd"), bytesOf(dir / "-x.vrd"));
    ExportOptions o;
    std::string error;
    // --size stands before "--" and is still read as an option. After it "-o.png" becomes OUT and
    // "--view" the input file.
    ASSERT_TRUE(parseExportArguments({"--size", "9x9", "--", "-o.png", "--view"}, o, error))
        << error;
    EXPECT_EQ(o.out, "-o.png");
    EXPECT_EQ(o.file, "--view");
    EXPECT_EQ(o.width, 9);
}

// Every mode splits its arguments the same way: values after "=" or as the next argument,
// "--" ends the options, unknown, repeated and value-less options are refused.
TEST(CommandLine, ModeArgumentsSplitAlike) {
    using Options = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> names;
        // The options in the order given, each with its value; a flag has an empty one.
        Options options;
        std::string problem; // empty: accepted
    };
    // A value may start with a dash: "--x" "-5" gives -5. "--x=" is accepted with an empty value,
    // while "--x" as the last argument is refused for want of one.
    const Case cases[] = {
        {{"a", "--x", "1,2,3", "b"}, {"a", "b"}, {{"--x", "1,2,3"}}, ""},
        {{"--x=-1,2,3", "--flag", "a"}, {"a"}, {{"--x", "-1,2,3"}, {"--flag", ""}}, ""},
        {{"--x", "-5", "--", "--x", "--"}, {"--x", "--"}, {{"--x", "-5"}}, ""},
        {{"-", "--x="}, {"-"}, {{"--x", ""}}, ""},
        {{"a", "--x"}, {}, {}, "--x needs a value"},
        {{"--x", "1", "--x", "2"}, {}, {}, "--x is given twice"},
        {{"--flag=1"}, {}, {}, "--flag takes no value"},
        {{"--y=3"}, {}, {}, "unknown option --y"},
        {{"-x"}, {}, {}, "unknown option -x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ModeArguments parsed;
        std::string problem;
        // The first list names the options that take a value, the second those that take none.
        const bool ok = splitModeArguments(c.args, {"--x"}, {"--flag"}, parsed, problem);
        EXPECT_EQ(ok, c.problem.empty());
        EXPECT_EQ(ok ? "" : problem, c.problem);
        // What a refused call leaves in parsed is not part of the contract tested here, so it is
        // compared only after a success.
        if (ok) {
            EXPECT_EQ(parsed.names, c.names);
            EXPECT_EQ(parsed.options, c.options);
        }
    }
    // The modes that take values read them the same way.
    const auto dir = appTempDir("cmdline-modes");
    const std::string in = (dir / "in.vrd").string();
    writeVrd(in, 3, 2, 1);
    const VireoRun csv =
        vireo({"--export-csv", q(dir / "out.csv"), q(in), "--along=y", "--slice=1,0,0"});
    EXPECT_EQ(csv.code, 0) << csv.err.toStdString();
    // The separate form of the value counts as the same option when repeats are looked for.
    EXPECT_EQ(vireo({"--export-csv", q(dir / "o.csv"), q(in), "--along", "x", "--along", "y"})
                  .err.toStdString(),
              "vireo --export-csv: --along is given twice (see vireo --help)\n");
    // Neither file exists in this test. The missing value is reported all the same, so the
    // arguments are checked before a file is opened.
    EXPECT_EQ(vireo({"--calculate", "m.wzk", "r.vrd", "--z"}).err.toStdString(),
              "vireo --calculate: --z needs a value (see vireo --help)\n");
}

TEST(CommandLine, TheWindowWithoutADisplaySaysSoInOneLine) {
    // One run has no display set, the other names one on which no server is expected. Both must
    // end in the same message.
    for (const QString& display : {QString(), QString(":77")}) {
        SCOPED_TRACE(display.toStdString());
        const VireoRun r = vireo({}, {}, display);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.startsWith("vireo: the viewer needs a display")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("; --info, --convert, --export-image, --export-csv, "
                                   "--export-frames, --calculate, --exposure, --compare, "
                                   "--export-vtk and --boundary work without one\n"))
            << r.err.toStdString();
        // One line in total: messages of the toolkit about its failed start would add more.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    // A file named after "--" reaches the same check, not the option parser.
    const VireoRun r = vireo({"--", "-x.vrd"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("needs a display")) << r.err.toStdString();
}

TEST(CommandLine, HelpListsEveryMode) {
    const VireoRun r = vireo({"--help"});
    EXPECT_EQ(r.code, 0);
    // Walks the program's own table of modes, so a mode added there without a help entry fails
    // here.
    for (const HeadlessMode& m : headlessModes())
        EXPECT_TRUE(r.out.contains(QString("vireo ") + m.option)) << m.option;
    // The two spaces after the dashes match the entry for "--" itself; in an option such as --info
    // a letter follows.
    EXPECT_TRUE(r.out.contains("--  "));
}

// Every mode that prints fails when what it prints cannot be written: a closed standard
// output, /dev/full.
TEST(CommandLine, OutputThatCannotBeWrittenIsAnError) {
    const std::string report = std::string(VIREO_FIXTURES) + "/report_classic.out";
    const QString vireoPath = QString(VIREO_BINARY_DIR) + "/vireo";
    const QStringList modes[] = {
        {"--info", q(report)},
        {"--compare", q(report), q(report)},
        {"--exposure", q(report), "--standard", "icnirp2020", "--people", "public", "--frequency",
         "145"},
        {"--help"},
    };
    for (const QStringList& mode : modes) {
        VireoRun fine = vireo(mode); // 0, or the exposure's verdict: never the failure's 1
        // The command must work first with its output readable. Otherwise the 1 expected below
        // could come from another error.
        ASSERT_TRUE(fine.code >= 0 && fine.code != 1)
            << mode.join(' ').toStdString() << ": " << fine.err.toStdString();
        // /dev/full can be opened but refuses each write as if the disk were full. ">&-" starts
        // the program with its standard output closed.
        for (const char* redirect : {">/dev/full", ">&-"}) {
            // The shell gets the program as $0 and the arguments as $1 onwards, so it never parses
            // the paths and spaces in them do no harm. For --info with one file the command reads
            // "$0" "$1" "$2" >/dev/full. This form holds for up to nine arguments: $10 would be
            // read as $1 followed by a 0. The longest list here has eight.
            QString command = "\"$0\"";
            for (int i = 0; i < mode.size(); ++i)
                command += QString(" \"$%1\"").arg(i + 1);
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Without a display, as in the other runs, so that the shell's child cannot depend on
            // a window system.
            env.remove("DISPLAY");
            p.setProcessEnvironment(env);
            p.start("sh", QStringList{"-c", command + " " + redirect, vireoPath} + mode);
            ASSERT_TRUE(p.waitForFinished(60000));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            EXPECT_EQ(p.exitCode(), 1) << mode.join(' ').toStdString() << " " << redirect;
            // The message has to name the mode that failed, not just the program.
            EXPECT_NE(err.indexOf("vireo " + mode[0] + ": cannot write the output: "), -1)
                << err.toStdString();
        }
    }
}
