// vireo --export-vtk: VTK XML ImageData read back by a small reader of its own (the XML
// attributes and the appended raw arrays), against the field loaded in the test.
#include "apptest.h"
#include "headlessrun.h"

#include "exposure.h"
#include "loadfile.h"
#include "openemsload.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The trailing slash lets a test append a bare file name.
const std::string kDumps = std::string(VIREO_FIXTURES) + "/openems/";

struct VtkRun {
    int code;
    std::string err;
};

// Keeps only the exit code and the error text; what was exported is judged from the written file,
// by readVti.
VtkRun vireo(const QStringList& args) {
    const HeadlessRun r = runHeadless(args);
    return {r.code, r.errText()};
}

// What a .vti file holds, as a reader that knows only the format sees it.
struct Vti {
    // First and last point index on X, Y and Z, both inclusive: 63 points give 0 62, and a flat
    // axis repeats one index.
    int extent[6] = {};
    // The origin is the position of index 0, even when the extent starts higher, so point k lies
    // at origin + k × spacing.
    double origin[3] = {}, spacing[3] = {};
    std::map<std::string, std::pair<int, std::vector<double>>> arrays; // components, values
};

// Value of one attribute in a tag, empty when absent. The space put before the name keeps "type"
// from matching inside "header_type".
std::string attribute(const std::string& tag, const std::string& name) {
    const auto at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return {};
    // Skips the space, the name, the equals sign and the opening quote: "type" found at 10 has its
    // value at 10 + 4 + 3 = 17.
    const auto b = at + name.size() + 3;
    return tag.substr(b, tag.find('"', b) - b);
}

// On failure returns false with the reason in `why`. `out` is not cleared first: arrays of an
// earlier file stay unless the new one has the same name, so a check that an array is absent needs
// a fresh Vti.
bool readVti(const fs::path& path, Vti& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps every byte in place, which the offsets rely on. A file that cannot be
    // opened gives an empty string and fails the header check below.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const auto data = bytes.find("<AppendedData encoding=\"raw\">");
    if (bytes.rfind("<?xml", 0) != 0 || data == std::string::npos) {
        why = "no XML header or no raw appended data";
        return false;
    }
    // The tag searches stay within the XML, so raw values that happen to look like a tag cannot
    // match.
    const std::string head = bytes.substr(0, data);
    // The memcpy calls below take sizes and values as they lie in the file, so they hold only for
    // 8-byte sizes in this byte order.
    if (head.find("type=\"ImageData\"") == std::string::npos ||
        head.find("header_type=\"UInt64\"") == std::string::npos ||
        head.find("byte_order=\"LittleEndian\"") == std::string::npos) {
        why = "not little-endian ImageData with UInt64 sizes";
        return false;
    }
    // Cut at the first ">" so that attributes of the elements nested inside are not taken for
    // those of the image.
    const auto image = head.find("<ImageData");
    const std::string imageTag = head.substr(image, head.find('>', image) - image);
    std::istringstream(attribute(imageTag, "WholeExtent")) >> out.extent[0] >> out.extent[1] >>
        out.extent[2] >> out.extent[3] >> out.extent[4] >> out.extent[5];
    std::istringstream(attribute(imageTag, "Origin")) >> out.origin[0] >> out.origin[1] >>
        out.origin[2];
    std::istringstream(attribute(imageTag, "Spacing")) >> out.spacing[0] >> out.spacing[1] >>
        out.spacing[2];
    const std::size_t start = bytes.find('_', data) + 1; // the data begin after "_"
    for (auto at = head.find("<DataArray"); at != std::string::npos;
         at = head.find("<DataArray", at + 1)) {
        const std::string tag = head.substr(at, head.find("/>", at) - at);
        if (attribute(tag, "type") != "Float64" || attribute(tag, "format") != "appended") {
            why = "an array that is not appended Float64";
            return false;
        }
        // Offsets count from the byte after "_" and point at the array's size, not at its first
        // value.
        const std::size_t offset = std::stoull(attribute(tag, "offset"));
        uint64_t size = 0;
        if (start + offset + 8 > bytes.size()) {
            why = "an offset beyond the file";
            return false;
        }
        // The size is in bytes and leaves out its own 8. Twelve doubles give 96, so such an array
        // takes 104 bytes in all and starts its values 8 past the offset.
        std::memcpy(&size, bytes.data() + start + offset, 8);
        if (start + offset + 8 + size > bytes.size() || size % 8) {
            why = "an array beyond the file";
            return false;
        }
        std::vector<double> v(size / 8);
        std::memcpy(v.data(), bytes.data() + start + offset + 8, size);
        out.arrays[attribute(tag, "Name")] = {std::stoi(attribute(tag, "NumberOfComponents")),
                                              std::move(v)};
    }
    return true;
}

// The complex value of component c (0 to 2) from amplitude and phase in degrees: 2 V/m at 90° is 0
// + 2i. std::polar needs an amplitude that is not negative.
std::complex<double> componentOf(const FieldPoint& p, int c) {
    const double amp[3] = {p.ampX, p.ampY, p.ampZ}, ph[3] = {p.phaseX, p.phaseY, p.phaseZ};
    return std::polar(amp[c], ph[c] * std::numbers::pi / 180);
}

} // namespace

// Only the E dump is named, yet both the export and the field loaded here must hold H as well.
TEST(ExportVtk, TheWholeGridWithEAndHAsTheyWereLoaded) {
    const auto dir = appTempDir("vtk-whole");
    const fs::path out = dir / "dipole.vti";
    VtkRun r = vireo({"--export-vtk", QString::fromStdString(out.string()),
                      QString::fromStdString(kDumps + "E-plane.h5")});
    ASSERT_EQ(r.code, 0) << r.err;
    Vti v;
    std::string why;
    ASSERT_TRUE(readVti(out, v, why)) << why;

    FieldStore store;
    std::string error;
    // These options outlive a single test. Defaults make this load match the export, which was
    // given no options.
    openEmsOptions() = {};
    ASSERT_TRUE(loadFieldFile(store, kDumps + "E-plane.h5", error)) << error;
    const GridSpec& g = store.e.grid;
    EXPECT_EQ(v.extent[1], g.nx - 1);
    EXPECT_EQ(v.extent[3], g.ny - 1);
    // A single Z level has the extent 0 0; its height is carried by the origin alone.
    EXPECT_EQ(v.extent[4], 0);
    EXPECT_EQ(v.extent[5], 0);
    EXPECT_DOUBLE_EQ(v.origin[2], 0.105);
    // 63 points span 62 intervals, so the width is divided by 62.
    EXPECT_NEAR(v.spacing[0], 0.610666 / 62, 1e-15);
    for (const char* name : {"E_magnitude", "E_real", "E_imag", "H_magnitude", "H_real", "H_imag"})
        ASSERT_TRUE(v.arrays.count(name)) << name;
    EXPECT_FALSE(v.arrays.count("exposure_quotient"));
    const std::size_t n = store.e.points.size();
    ASSERT_EQ(v.arrays["E_real"].first, 3);
    ASSERT_EQ(v.arrays["E_real"].second.size(), 3 * n);
    ASSERT_EQ(v.arrays["H_magnitude"].second.size(), n);
    // A step of 97 on rows of 63 moves the column as well as the row: point 97 is ix 34, iy 1.
    for (std::size_t i = 0; i < n; i += 97) {
        const FieldPoint& e = store.e.points[i];
        const FieldPoint& h = store.h.points[i];
        // The point's position from the extent, origin and spacing.
        const std::size_t ix = i % std::size_t(g.nx), iy = i / std::size_t(g.nx);
        EXPECT_NEAR(v.origin[0] + v.spacing[0] * double(ix), e.x, 1e-12);
        EXPECT_NEAR(v.origin[1] + v.spacing[1] * double(iy), e.y, 1e-12);
        // Magnitudes are compared exactly, while the components go through sine and cosine and so
        // get a tolerance that scales with the magnitude.
        EXPECT_EQ(v.arrays["E_magnitude"].second[i], e.magnitude);
        EXPECT_EQ(v.arrays["H_magnitude"].second[i], h.magnitude);
        for (int c = 0; c < 3; ++c) {
            const std::complex<double> ec = componentOf(e, c), hc = componentOf(h, c);
            EXPECT_NEAR(v.arrays["E_real"].second[3 * i + c], ec.real(), 1e-12 * e.magnitude);
            EXPECT_NEAR(v.arrays["E_imag"].second[3 * i + c], ec.imag(), 1e-12 * e.magnitude);
            EXPECT_NEAR(v.arrays["H_real"].second[3 * i + c], hc.real(), 1e-12 * h.magnitude);
            EXPECT_NEAR(v.arrays["H_imag"].second[3 * i + c], hc.imag(), 1e-12 * h.magnitude);
        }
    }
}

// A 3-D grid, one Z level of it, and the quotient: Q = (|E| / E_RL)^2 with ICNIRP 2020's
// public level at 500 MHz, 1.375 sqrt(f) = 30.75 V/m.
TEST(ExportVtk, ACutIsOnePlaneAndTheQuotientComesWithExposureOptions) {
    const auto dir = appTempDir("vtk-cut");
    const std::string vrd = (dir / "field.vrd").string();
    // 4 × 3 × 5 points: 12 records to a Z level, 60 in all.
    writeVrd(vrd, 4, 3, 5);
    const fs::path out = dir / "cut.vti";
    VtkRun r = vireo({"--export-vtk", QString::fromStdString(out.string()),
                      QString::fromStdString(vrd), "--cut", "z", "--slice", "0,0,3", "--standard",
                      "icnirp2020", "--people", "public", "--frequency", "500"});
    ASSERT_EQ(r.code, 0) << r.err;
    Vti v;
    std::string why;
    ASSERT_TRUE(readVti(out, v, why)) << why;
    FieldStore store;
    std::string error;
    ASSERT_TRUE(loadFieldFile(store, vrd, error)) << error;
    // A cut keeps its index in the whole grid, and the origin stays that of the grid: 0 + 3 × 0.25
    // = 0.75.
    EXPECT_EQ(v.extent[4], 3);
    EXPECT_EQ(v.extent[5], 3);
    EXPECT_DOUBLE_EQ(v.origin[2] + 3 * v.spacing[2], 0.75); // Z from 0 to 1 on 5 levels
    ASSERT_TRUE(v.arrays.count("exposure_quotient"));
    const auto& q = v.arrays["exposure_quotient"].second;
    ASSERT_EQ(q.size(), 12u);
    const double level = 1.375 * std::sqrt(500.0);
    for (std::size_t i = 0; i < 12; ++i) {
        // Level 3 starts after three levels of 12 records, at 36.
        const FieldPoint& p = store.e.points[36 + i];
        EXPECT_EQ(v.arrays["E_magnitude"].second[i], p.magnitude);
        EXPECT_NEAR(q[i], std::pow(p.magnitude / level, 2), 1e-9 * q[i] + 1e-15) << i;
    }

    // The X-Z plane through Y index 1: X fastest, then Z, as the records of that plane lie.
    r = vireo({"--export-vtk", QString::fromStdString(out.string()), QString::fromStdString(vrd),
               "--cut", "y", "--slice", "0,1,0"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(readVti(out, v, why)) << why;
    EXPECT_EQ(v.extent[0], 0);
    EXPECT_EQ(v.extent[1], 3);
    EXPECT_EQ(v.extent[2], 1);
    EXPECT_EQ(v.extent[3], 1);
    EXPECT_EQ(v.extent[5], 4);
    const auto& m = v.arrays["E_magnitude"].second;
    ASSERT_EQ(m.size(), 20u);
    // The file has 4 values per Z level, the store 12. For ix 2, iz 1 the file's value 6 is record
    // 2 + 4 × (1 + 3) = 18.
    for (std::size_t iz = 0; iz < 5; ++iz)
        for (std::size_t ix = 0; ix < 4; ++ix)
            EXPECT_EQ(m[ix + 4 * iz], store.e.points[ix + 4 * (1 + 3 * iz)].magnitude);

    // Z index 5 and X index 4 are each one past the last, "w" is no axis, and the last gives two
    // indices where three are needed.
    const QStringList bad[] = {{"--cut", "z", "--slice", "0,0,5"},
                               {"--cut", "x", "--slice", "4,0,0"},
                               {"--cut", "w"},
                               {"--cut", "z", "--slice", "0,0"}};
    for (const QStringList& opts : bad) {
        // Written to the same path as the good Y cut on purpose, so the last check can tell
        // whether a refused run touched it.
        r = vireo(QStringList{"--export-vtk", QString::fromStdString(out.string()),
                              QString::fromStdString(vrd)} +
                  opts);
        EXPECT_EQ(r.code, 1) << opts.join(' ').toStdString();
        EXPECT_NE(r.err.find("--export-vtk"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(readVti(out, v, why)) << "a refused export leaves the old file whole";
}

// ParaView's own reader, where ParaView is installed (Debian: paraview): the same grid and
// values as the field loaded here.
TEST(ExportVtk, ParaViewReadsTheSameValues) {
    const char* pvpython = "/usr/bin/pvpython";
    // Reported as skipped, not as passed.
    if (!fs::exists(pvpython))
        GTEST_SKIP() << "no pvpython here (Debian package paraview)";
    const auto dir = appTempDir("vtk-paraview");
    const fs::path out = dir / "dipole.vti", script = dir / "read.py";
    VtkRun r = vireo({"--export-vtk", QString::fromStdString(out.string()),
                      QString::fromStdString(kDumps + "E-plane.h5")});
    ASSERT_EQ(r.code, 0) << r.err;
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before pvpython starts. repr prints enough digits to get the same double back, which the
    // exact comparison below needs. The indices are the first point, the end of the first row, one
    // inside and the last of 63 × 63 = 3969.
    std::ofstream(script) << "import sys\n"
                             "from paraview.simple import XMLImageDataReader, servermanager\n"
                             "r = XMLImageDataReader(FileName=[sys.argv[1]])\n"
                             "r.UpdatePipeline()\n"
                             "d = servermanager.Fetch(r)\n"
                             "print('dims', *d.GetDimensions())\n"
                             "for name in ('E_magnitude', 'H_magnitude'):\n"
                             "    a = d.GetPointData().GetArray(name)\n"
                             "    for i in (0, 62, 1000, 3968):\n"
                             "        print(name, i, repr(a.GetValue(i)))\n"
                             "e = d.GetPointData().GetArray('E_imag')\n"
                             "print('E_imag', 62, repr(e.GetComponent(62, 2)))\n";
    QProcess p;
    p.start(pvpython,
            {QString::fromStdString(script.string()), QString::fromStdString(out.string())});
    // Two minutes, since Qt's default of 30 seconds may be short for ParaView's start. It also
    // returns false when the process could not start.
    ASSERT_TRUE(p.waitForFinished(120000));
    const std::string text = p.readAllStandardOutput().toStdString();
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    FieldStore store;
    std::string error;
    openEmsOptions() = {};
    ASSERT_TRUE(loadFieldFile(store, kDumps + "E-plane.h5", error)) << error;
    EXPECT_NE(text.find("dims 63 63 1\n"), std::string::npos) << text;
    for (const char* name : {"E_magnitude", "H_magnitude"})
        for (std::size_t i : {0u, 62u, 1000u, 3968u}) {
            const FieldSet& s = name[0] == 'E' ? store.e : store.h;
            // The closing space ends the index, and the value follows it directly; std::stod stops
            // at the line's end.
            const std::string line = std::string(name) + " " + std::to_string(i) + " ";
            const auto at = text.find(line);
            ASSERT_NE(at, std::string::npos) << line << text;
            EXPECT_EQ(std::stod(text.substr(at + line.size())), s.points[i].magnitude) << line;
        }
    const auto at = text.find("E_imag 62 ");
    ASSERT_NE(at, std::string::npos);
    // "E_imag 62 " is 10 characters long. Component 2 is Z, as in the script's GetComponent(62,
    // 2).
    EXPECT_NEAR(std::stod(text.substr(at + 10)), componentOf(store.e.points[62], 2).imag(), 1e-9);
}
