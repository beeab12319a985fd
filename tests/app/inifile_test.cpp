// The INI file object: reads with defaults, writes that keep the rest of the file, atomic update.
#include "inifile.h"

#include "apptest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {} // namespace

TEST(IniFile, ReadsWithDefaults) {
    const TIniFile ini = TIniFile::fromText("; settings\n"
                                            "top=1\n"
                                            "[VRForm]\r\n"
                                            "  Top = 228 \r\n"
                                            "left=-5\n"
                                            "Width=$10\n"
                                            "Height=0x1F4\n"
                                            "Huge=2147483648\n"
                                            "Low=-2147483648\n"
                                            "Bits=$FFFFFFFF\n"
                                            "Junk=12abc\n"
                                            "Empty=\n"
                                            "Top=999\n"
                                            "[ glfnt ]\n"
                                            "Size=1.55\n"
                                            "Comma=1,55\n"
                                            "Inf=inf\n"
                                            "Exp=-2.5e-3\n"
                                            "Name=\"  Sans  \"\n"
                                            "Raw=a = b\n"
                                            "[View]\n"
                                            "On=7\n"
                                            "Off=0\n"
                                            "Bad=yes\n"
                                            "[vrform]\n"
                                            "Extra=1\n");
    struct Int {
        const char *section, *key;
        int32_t def, want;
    };
    const Int ints[] = {
        {"VRForm", "Top", 0, 228},       // blanks around key and value; the first of two keys
        {"vrform", "LEFT", 0, -5},       // case of section and key
        {"VRForm", "Width", 0, 16},      // "$" hexadecimal
        {"VRForm", "Height", 0, 500},    // "0x" hexadecimal
        {"VRForm", "Huge", 7, 7},        // beyond 32 bits
        {"VRForm", "Low", 7, INT32_MIN}, // the lowest value still reads
        {"VRForm", "Bits", 7, -1},       // eight hex digits are a bit pattern
        {"VRForm", "Junk", 7, 7},        // trailing junk
        {"VRForm", "Empty", 7, 7},       // no text
        {"VRForm", "Missing", 7, 7},     // no key
        {"Nowhere", "Top", 7, 7},        // no section
        {"VRForm", "Extra", 7, 7},       // a second section of the same name does not count
        {"", "top", 7, 7},               // lines before the first section are in none
    };
    for (const Int& c : ints)
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;

    EXPECT_TRUE(ini.ReadBool("View", "On", false));
    EXPECT_FALSE(ini.ReadBool("View", "Off", true));
    EXPECT_TRUE(ini.ReadBool("View", "Bad", true));
    EXPECT_FALSE(ini.ReadBool("View", "Bad", false));
    EXPECT_FALSE(ini.ReadBool("View", "Missing", false));

    EXPECT_DOUBLE_EQ(ini.ReadFloat("GLFNT", "Size", 1.0), 1.55);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GLFNT", "Comma", 1.0), 1.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GLFNT", "Inf", 1.0), 1.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GLFNT", "Exp", 1.0), -0.0025);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GLFNT", "Name", 1.0), 1.0);

    EXPECT_EQ(ini.ReadString("GLFNT", "Name", "x"), "  Sans  ");
    EXPECT_EQ(ini.ReadString("GLFNT", "Raw", "x"), "a = b");
    EXPECT_EQ(ini.ReadString("GLFNT", "None", "def"), "def");
    EXPECT_TRUE(ini.SectionExists("view"));
    EXPECT_FALSE(ini.SectionExists("Files"));
    EXPECT_TRUE(ini.ValueExists("VIEW", "on"));
    EXPECT_FALSE(ini.ValueExists("View", "Top"));
}

TEST(IniFile, WritesKeepEverythingElse) {
    const std::string before = "; Vireo settings, edited by hand\r\n"
                               "[VRForm]\r\n"
                               "Top=1\r\n"
                               "Left=2 ; not a comment to us\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "Mine=\xff\xfe bytes\r\n"
                               "# hash line\r\n"
                               "no equals sign\r\n"
                               "\r\n"
                               "[Colors]\r\n"
                               "BackGr=5";
    TIniFile ini = TIniFile::fromText(before);
    EXPECT_EQ(ini.text(), before);
    EXPECT_FALSE(ini.modified());

    EXPECT_TRUE(ini.WriteInteger("vrform", "TOP", 228));  // in place, the file's spelling kept
    EXPECT_TRUE(ini.WriteInteger("VRForm", "WState", 2)); // after the section's last key
    EXPECT_TRUE(ini.WriteBool("Colors", "On", true));     // after a last line without LF
    EXPECT_TRUE(ini.WriteFloat("GLFNT", "Size", 1.55));   // a new section at the end
    EXPECT_TRUE(ini.WriteString("GLFNT", "Name", " padded "));
    EXPECT_TRUE(ini.WriteString("GLFNT", "Quoted", "\"q\""));
    EXPECT_TRUE(ini.modified());
    EXPECT_EQ(ini.text(), "; Vireo settings, edited by hand\r\n"
                          "[VRForm]\r\n"
                          "Top=228\r\n"
                          "Left=2 ; not a comment to us\r\n"
                          "WState=2\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "Mine=\xff\xfe bytes\r\n"
                          "# hash line\r\n"
                          "no equals sign\r\n"
                          "\r\n"
                          "[Colors]\r\n"
                          "BackGr=5\n"
                          "On=1\r\n"
                          "\r\n"
                          "[GLFNT]\r\n"
                          "Size=1.55\r\n"
                          "Name=\" padded \"\r\n"
                          "Quoted=\"\"q\"\"\r\n");
    const TIniFile again = TIniFile::fromText(ini.text());
    EXPECT_EQ(again.ReadString("GLFNT", "Name", ""), " padded ");
    EXPECT_EQ(again.ReadString("GLFNT", "Quoted", ""), "\"q\"");
    EXPECT_EQ(again.ReadString("VRForm", "Left", ""), "2 ; not a comment to us");

    // What cannot stand in a line is refused and changes nothing.
    const std::string text = ini.text();
    EXPECT_FALSE(ini.WriteString("Files", "Directori", "/tmp/a\nTop=0"));
    EXPECT_FALSE(ini.WriteString("Fi]les", "K", "v"));
    EXPECT_FALSE(ini.WriteString("Files", "K=1", "v"));
    EXPECT_FALSE(ini.WriteString("Files", "[K", "v"));
    EXPECT_FALSE(ini.WriteString("Files", " K", "v"));
    EXPECT_FALSE(ini.WriteString("", "K", "v"));
    EXPECT_EQ(ini.text(), text);
}

TEST(IniFile, UpdateFileReplacesTheFileWhole) {
    const fs::path dir = appTempDir("inifile");
    const fs::path file = dir / "Vireo.ini";

    // A missing file reads as empty and is created.
    {
        TIniFile ini(file.string());
        EXPECT_EQ(ini.ReadInteger("VRForm", "Top", 228), 228);
        ini.WriteInteger("VRForm", "Top", 10);
        std::string error;
        ASSERT_TRUE(ini.UpdateFile(error)) << error;
        EXPECT_EQ(fileBytes(file), "[VRForm]\nTop=10\n");
    }
    // The mode of an existing file is kept, and only the written keys change.
    writeFileBytes(file, "[VRForm]\nTop=10\n;keep\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    {
        TIniFile ini(file.string());
        EXPECT_EQ(ini.ReadInteger("vrform", "top", 0), 10);
        ini.WriteInteger("VRForm", "Top", 11);
        std::string error;
        ASSERT_TRUE(ini.UpdateFile(error)) << error;
    }
    EXPECT_EQ(fileBytes(file), "[VRForm]\nTop=11\n;keep\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A folder where the file should be, and a folder that is a file: the old content stays.
    fs::create_directories(dir / "sub" / "Vireo.ini");
    writeFileBytes(dir / "plain", "x");
    for (const fs::path& bad : {dir / "sub" / "Vireo.ini", dir / "plain" / "Vireo.ini"}) {
        TIniFile ini(bad.string());
        ini.WriteInteger("VRForm", "Top", 1);
        std::string error;
        EXPECT_FALSE(ini.UpdateFile(error)) << bad;
        EXPECT_NE(error.find(bad.parent_path().filename().string()), std::string::npos) << error;
    }
    EXPECT_EQ(fileBytes(dir / "plain"), "x");

    // A file too large to be settings is neither read nor replaced.
    writeFileBytes(file, "[VRForm]\nTop=12\n" + std::string(TIniFile::kMaxFileSize, ';'));
    {
        TIniFile ini(file.string());
        EXPECT_EQ(ini.ReadInteger("VRForm", "Top", 5), 5);
        ini.WriteInteger("VRForm", "Top", 13);
        std::string error;
        EXPECT_FALSE(ini.UpdateFile(error));
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
    }
    EXPECT_EQ(fs::file_size(file), 16 + TIniFile::kMaxFileSize);
    // Nothing is left beside the file.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename().string().rfind(".Vireo.ini", 0) != 0) << e.path();
}

// Every value that can stand in a line reads back as it was written: blanks at either end or
// both, blanks alone, quotes of either kind round it or inside it, the empty value.
TEST(IniFile, ValuesRoundTrip) {
    const char* values[] = {"",           "plain",    " lead",          "trail ",   "\ttab",
                            "tab\t",      "  ",       " both ",         "'single'", "\"dq\"",
                            "'",          "\"",       "in \"mid\" dle", "\"open",   "close'",
                            "' padded '", "x = y ; z"};
    for (const char* v : values) {
        TIniFile ini = TIniFile::fromText("[S]\r\nK=old\r\n");
        ASSERT_TRUE(ini.WriteString("S", "K", v)) << '[' << v << ']';
        EXPECT_EQ(TIniFile::fromText(ini.text()).ReadString("S", "K", "default"), v)
            << '[' << v << "] written as " << ini.text();
    }
}
