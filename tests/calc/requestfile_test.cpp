// The request file is written as every file of the program: through a link to its target,
// keeping the old file's mode.
#include "calcrequest.h"
#include "calctest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(RequestFile, WrittenThroughALinkKeepingTheMode) {
    const fs::path dir = calcTempDir("request");
    std::ofstream(dir / "real.vrdt") << "old";
    fs::permissions(dir / "real.vrdt", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.vrdt", dir / "temp.vrdt");
    GridSpec g;
    g.nx = 3;
    std::string error;
    ASSERT_TRUE(writeRequest((dir / "temp.vrdt").string(), g, error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "temp.vrdt"));
    EXPECT_EQ(fs::file_size(dir / "real.vrdt"), sizeof(GridSpec));
    EXPECT_EQ(fs::status(dir / "real.vrdt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    GridSpec back;
    ASSERT_TRUE(readRequest((dir / "temp.vrdt").string(), back, error)) << error;
    EXPECT_EQ(back.nx, 3);
    // A folder that does not exist: the message names the file and the reason.
    EXPECT_FALSE(writeRequest((dir / "no" / "temp.vrdt").string(), g, error));
    EXPECT_NE(error.find("Can not write " + (dir / "no" / "temp.vrdt").string()), std::string::npos)
        << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    fs::remove_all(dir);
}

// A request is exactly the grid record: one byte short or one byte long is refused, the
// record itself (of any content) is read back whole.
TEST(RequestFile, IsExactlyOneGridRecord) {
    const fs::path dir = calcTempDir("request-length");
    GridSpec g{.fieldKind = 2, .power = 12.5, .xStart = -1, .xStop = 1, .nx = 7, .nz = 1};
    std::string bytes(reinterpret_cast<const char*>(&g), sizeof g);
    for (const std::size_t size : {std::size_t(0), sizeof g - 1, sizeof g, sizeof g + 1}) {
        std::string b = bytes;
        b.resize(size, '\0');
        std::ofstream(dir / "temp.vrdt", std::ios::binary | std::ios::trunc) << b;
        GridSpec back;
        std::string error;
        const bool ok = readRequest((dir / "temp.vrdt").string(), back, error);
        EXPECT_EQ(ok, size == sizeof g) << size;
        if (ok) {
            EXPECT_EQ(back.nx, 7);
            EXPECT_EQ(back.power, 12.5);
            EXPECT_EQ(back.fieldKind, 2);
        } else {
            EXPECT_EQ(error, (dir / "temp.vrdt").string() + ": a request is exactly 88 bytes");
        }
    }
    fs::remove_all(dir);
}
