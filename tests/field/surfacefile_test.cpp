// The boundary's files read back by small readers of their own formats: binary STL, binary
// PLY and VTK XML PolyData with appended raw data.
#include "pointsource.h"
#include "surfacefile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Copies the value out with memcpy, so an offset that is not a multiple of sizeof(T) is fine. A
// read past the end records a failure and gives zero, so a reader fed a short file carries on
// without touching memory outside the string.
template <class T> T get(const std::string& b, std::size_t at) {
    T v{};
    EXPECT_LE(at + sizeof(T), b.size());
    if (at + sizeof(T) <= b.size())
        std::memcpy(&v, b.data() + at, sizeof(T));
    return v;
}

Isosurface sphere() {
    const GridSpec g = makeGrid(21, 21, 21, -1, 1, -1, 1, -1, 1);
    // Built on the first call and reused by later ones. That works because the grid above is made
    // from the same constants each time.
    static const FieldSet set = pointSourceSet(g, {1.0, 0.013, -0.021, 0.007});
    return extractIsosurface(g, MagnitudeValues(set.points.span()), 2.0);
}

// The triangles of a file, as the corners' positions, in order.
using Triangles = std::vector<std::array<float, 9>>;

// The surface holds three vertices of its own for each triangle, so triangle 2 takes vertices 6, 7
// and 8. Normals are left out, as the readers check those separately.
Triangles trianglesOf(const Isosurface& s) {
    Triangles t(s.triangles());
    for (std::size_t i = 0; i < t.size(); ++i)
        for (int q = 0; q < 3; ++q) {
            const SurfaceVertex& v = s.vertices[3 * i + std::size_t(q)];
            t[i][std::size_t(3 * q)] = v.x;
            t[i][std::size_t(3 * q + 1)] = v.y;
            t[i][std::size_t(3 * q + 2)] = v.z;
        }
    return t;
}

Triangles readStl(const std::string& b) {
    const uint32_t n = get<uint32_t>(b, 80);
    // An 80-byte header and a 4-byte count come first. Each triangle then takes 50 bytes: 12 of
    // normal, 36 of corners and 2 that are not read here. Two triangles make 184 bytes.
    EXPECT_EQ(b.size(), 84 + 50 * std::size_t(n));
    Triangles t(n);
    for (uint32_t i = 0; i < n; ++i) {
        const std::size_t at = 84 + 50 * std::size_t(i);
        float normal[3];
        for (int q = 0; q < 3; ++q)
            normal[q] = get<float>(b, at + 4 * std::size_t(q));
        EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1.0, 1e-5);
        for (std::size_t q = 0; q < 9; ++q)
            t[i][q] = get<float>(b, at + 12 + 4 * q);
    }
    return t;
}

// Positions and corners of a shared-corner mesh as the triangles they make.
Triangles expand(const std::vector<float>& xyz, const std::vector<int64_t>& corners) {
    Triangles t(corners.size() / 3);
    for (std::size_t i = 0; i < t.size(); ++i)
        for (std::size_t q = 0; q < 3; ++q) {
            const int64_t c = corners[3 * i + q];
            EXPECT_GE(c, 0);
            EXPECT_LT(std::size_t(c), xyz.size() / 3);
            // The checks above only record a failure and let the loop go on, so at() checks the
            // index again before reading.
            for (std::size_t a = 0; a < 3; ++a)
                t[i][3 * q + a] = xyz.at(3 * std::size_t(c) + a);
        }
    return t;
}

// Walks the text header line by line for the element counts, then steps through the binary body
// with one running offset: all vertices first, then all faces.
Triangles readPly(const std::string& b) {
    const std::size_t end = b.find("end_header\n");
    EXPECT_NE(end, std::string::npos);
    std::istringstream header(b.substr(0, end));
    std::string line;
    std::size_t vertices = 0, faces = 0, properties = 0;
    std::string element;
    std::getline(header, line);
    EXPECT_EQ(line, "ply");
    std::getline(header, line);
    EXPECT_EQ(line, "format binary_little_endian 1.0");
    while (std::getline(header, line)) {
        std::istringstream w(line);
        std::string a;
        w >> a;
        // The last element named stays in force, so the property lines that follow are counted
        // only while it is "vertex". Any other element's count goes to the faces.
        if (a == "element") {
            std::size_t n = 0;
            w >> element >> n;
            (element == "vertex" ? vertices : faces) = n;
        } else if (a == "property" && element == "vertex") {
            ++properties;
        }
    }
    EXPECT_EQ(properties, 6u); // x y z nx ny nz
    // "end_header" and its newline are 11 characters, so this is the first byte of the body.
    std::size_t at = end + 11;
    std::vector<float> xyz;
    for (std::size_t i = 0; i < vertices; ++i, at += 24) {
        for (std::size_t a = 0; a < 3; ++a)
            xyz.push_back(get<float>(b, at + 4 * a));
        EXPECT_NEAR(
            std::hypot(get<float>(b, at + 12), get<float>(b, at + 16), get<float>(b, at + 20)), 1.0,
            1e-5);
    }
    std::vector<int64_t> corners;
    // A face is one count byte and three 32-bit indices, 13 bytes in all.
    for (std::size_t i = 0; i < faces; ++i, at += 13) {
        EXPECT_EQ(get<uint8_t>(b, at), 3);
        for (std::size_t q = 0; q < 3; ++q)
            corners.push_back(get<int32_t>(b, at + 1 + 4 * q));
    }
    // The offset must land exactly on the end. Three vertices and one face, for example, are 72 +
    // 13 = 85 bytes after the header.
    EXPECT_EQ(at, b.size());
    return expand(xyz, corners);
}

// The blank before the name keeps a longer attribute ending in the same letters from matching. The
// 3 skips that blank, the equals sign and the opening quote.
std::string attribute(const std::string& tag, const std::string& name) {
    const std::size_t at = tag.find(" " + name + "=\"");
    EXPECT_NE(at, std::string::npos) << name;
    const std::size_t from = at + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

Triangles readVtp(const std::string& b) {
    EXPECT_NE(b.find("<VTKFile type=\"PolyData\""), std::string::npos);
    EXPECT_NE(b.find("header_type=\"UInt64\""), std::string::npos);
    const std::size_t piece = b.find("<Piece ");
    const std::string pieceTag = b.substr(piece, b.find('>', piece) - piece);
    const std::size_t np = std::stoul(attribute(pieceTag, "NumberOfPoints"));
    const std::size_t nt = std::stoul(attribute(pieceTag, "NumberOfPolys"));
    // The arrays' offsets count from the byte after the underscore that opens the raw data.
    const std::size_t data = b.find('_', b.find("<AppendedData encoding=\"raw\">")) + 1;
    // An array by its name: its block's size and where its values begin.
    auto block = [&](const std::string& name, std::size_t& size) {
        const std::size_t tag = b.find("Name=\"" + name + "\"");
        EXPECT_NE(tag, std::string::npos) << name;
        // Cuts out the whole tag around the name, from the last "<" before it to the next ">", so
        // the attributes may stand in any order.
        const std::string t = b.substr(b.rfind('<', tag), b.find('>', tag) - b.rfind('<', tag));
        EXPECT_EQ(attribute(t, "format"), "appended");
        const std::size_t at = data + std::stoul(attribute(t, "offset"));
        // Each block opens with its length in bytes as a 64-bit number; the values start 8 bytes
        // on.
        size = std::size_t(get<uint64_t>(b, at));
        return at + 8;
    };
    std::size_t size = 0;
    std::size_t at = block("Points", size);
    EXPECT_EQ(size, 12 * np);
    std::vector<float> xyz(3 * np);
    for (std::size_t i = 0; i < xyz.size(); ++i)
        xyz[i] = get<float>(b, at + 4 * i);
    at = block("Normals", size);
    EXPECT_EQ(size, 12 * np);
    for (std::size_t i = 0; i < np; ++i)
        EXPECT_NEAR(std::hypot(get<float>(b, at + 12 * i), get<float>(b, at + 12 * i + 4),
                               get<float>(b, at + 12 * i + 8)),
                    1.0, 1e-5);
    at = block("offsets", size);
    EXPECT_EQ(size, 8 * nt);
    // An offset is where a polygon's corners end in the connectivity array, so triangles give 3,
    // 6, 9 and so on.
    for (std::size_t i = 0; i < nt; ++i)
        EXPECT_EQ(get<int64_t>(b, at + 8 * i), int64_t(3 * (i + 1)));
    at = block("connectivity", size);
    EXPECT_EQ(size, 24 * nt);
    std::vector<int64_t> corners(3 * nt);
    for (std::size_t i = 0; i < corners.size(); ++i)
        corners[i] = get<int64_t>(b, at + 8 * i);
    EXPECT_NE(b.find("</AppendedData>\n</VTKFile>"), std::string::npos);
    return expand(xyz, corners);
}

} // namespace

// Positions are compared as exact floats and in order, so a writer may neither round a corner nor
// reorder triangles or their corners.
TEST(SurfaceFile, EachFormatReadsBackToTheSameTriangles) {
    const Isosurface s = sphere();
    ASSERT_GT(s.triangles(), 100u);
    const Triangles want = trianglesOf(s);
    const auto dir = scratchDir("field", "surfacefile");
    struct Case {
        const char* name;
        Triangles (*read)(const std::string&);
    };
    // The upper-case "b.PLY" also shows that the case of the extension does not matter.
    for (const Case& c : {Case{"b.stl", readStl}, Case{"b.PLY", readPly}, Case{"b.vtp", readVtp}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(writeSurfaceFile((dir / c.name).string(), s, error)) << error;
        EXPECT_EQ(c.read(readAll(dir / c.name)), want);
    }
    // The shared-corner formats hold each position once.
    const IndexedSurface m = indexSurface(s);
    // The right side is the number of triangles. A closed triangle mesh has about half as many
    // points as triangles, so corners that were not merged would break this bound clearly.
    EXPECT_LT(m.points.size(), s.vertices.size() / 3);
}

TEST(SurfaceFile, OtherNamesAndUnwritablePlacesAreRefused) {
    const Isosurface s = sphere();
    std::string error;
    EXPECT_FALSE(writeSurfaceFile("/tmp/b.obj", s, error));
    EXPECT_EQ(error, "/tmp/b.obj: the surface is written as .stl, .ply or .vtp (by the name's "
                     "extension)");
    EXPECT_FALSE(writeSurfaceFile("/nonexistent-folder/b.stl", s, error));
    EXPECT_NE(error.find("/nonexistent-folder/b.stl"), std::string::npos);
    SurfaceFormat f{};
    // A bare "stl" has no dot and so no extension; in the next name the dot belongs to a folder.
    EXPECT_FALSE(surfaceFormatForName("stl", f));
    EXPECT_FALSE(surfaceFormatForName("a.stl/b", f));
    // An empty surface is still a file each program opens.
    const Isosurface none;
    // With no triangles the readers' own size checks still run: the STL, for one, must be exactly
    // 84 bytes.
    EXPECT_EQ(readStl(surfaceBytes(none, SurfaceFormat::Stl)).size(), 0u);
    EXPECT_EQ(readPly(surfaceBytes(none, SurfaceFormat::Ply)).size(), 0u);
    EXPECT_EQ(readVtp(surfaceBytes(none, SurfaceFormat::Vtp)).size(), 0u);
}
