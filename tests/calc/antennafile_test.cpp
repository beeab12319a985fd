// The wires the view draws from an antenna's file: a .wzk model's wire records, a deck through
// nec2c, and the messages of the files that give none.
#include "antennafile.h"
#include "calctest.h"

#include <QStandardPaths>

namespace {

// A model file with the given wires (x1, y1, z1, x2, y2, z2, radius each).
void writeModel(const std::string& path, const std::vector<std::array<double, 7>>& wires) {
    std::vector<uint8_t> b = modelBytes(ModelShape{.w = int32_t(wires.size())});
    // The wire records follow the text (129), the count, two reals and two integers.
    const std::size_t first = 129 + 4 + 8 + 8 + 4 + 4;
    for (std::size_t i = 0; i < wires.size(); ++i)
        std::memcpy(b.data() + first + 72 * i, wires[i].data(), 7 * sizeof(double));
    writeFileBytes(path, std::string(b.begin(), b.end()));
}

} // namespace

TEST(AntennaFile, ModelWiresAndMessages) {
    const auto dir = calcTempDir("antennafile");
    const std::string model = (dir / "m.wzk").string();
    writeModel(model, {{{0, -0.5, 1, 0, 0.5, 1, 0.003}}, {{1, 0, 0, 1, 0, 2, 0.002}}});
    std::vector<WireLine> wires;
    std::string error;
    ASSERT_TRUE(readAntennaWires(model, wires, error)) << error;
    ASSERT_EQ(wires.size(), 2u);
    EXPECT_EQ(wires[0].y1, -0.5);
    EXPECT_EQ(wires[0].z2, 1);
    EXPECT_EQ(wires[1].x1, 1);
    EXPECT_EQ(wires[1].z2, 2);
    EXPECT_FALSE(wires[0].feed || wires[1].feed); // a model names no feed

    const std::string empty = (dir / "empty.wzk").string();
    writeModel(empty, {});
    EXPECT_FALSE(readAntennaWires(empty, wires, error));
    EXPECT_EQ(error, empty + ": no wire in the antenna");
    EXPECT_FALSE(readAntennaWires((dir / "gone.wzk").string(), wires, error));
    EXPECT_EQ(error, (dir / "gone.wzk").string() + ": no such file");
    EXPECT_EQ(wires.size(), 2u); // unchanged by the failures
}

TEST(AntennaFile, DeckFeedSegmentIsMarked) {
    if (QStandardPaths::findExecutable("nec2c").isEmpty())
        GTEST_SKIP() << "nec2c is not installed";
    const auto dir = calcTempDir("antennafile-deck");
    const std::string deck = (dir / "d.nec").string();
    writeFileBytes(deck, "CM d\nCE\nGW 1 3 0 -0.3 0.5 0 0.3 0.5 0.001\nGE 0\nEX 0 1 2 0 1 0\n"
                         "FR 0 1 0 0 145 0\nEN\n");
    std::vector<WireLine> wires;
    std::string error;
    ASSERT_TRUE(readAntennaWires(deck, wires, error)) << error;
    ASSERT_EQ(wires.size(), 3u);
    EXPECT_FALSE(wires[0].feed);
    EXPECT_TRUE(wires[1].feed);
    EXPECT_NEAR(wires[1].y1, -0.1, 1e-4);
    EXPECT_NEAR(wires[1].y2, 0.1, 1e-4);
    EXPECT_NEAR(wires[1].z1, 0.5, 1e-4);
    EXPECT_FALSE(readAntennaWires(deck, wires, error, (dir / "no-nec2c").string()));
    EXPECT_NE(error.find("d.nec"), std::string::npos) << error;
}
