/*
 * A surface is turned into the complete bytes of one file in memory and then handed to
 * writeFileSafely in a single call. The name's extension picks the format. STL repeats the corners
 * of each triangle and is built straight from the triangle soup, while PLY and VTP first go
 * through indexSurface, which merges equal positions into shared points. The binary parts are all
 * appended through put, so field widths follow from the type passed to it.
 */
#include "surfacefile.h"

#include "safefile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

std::string lowerExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension, "a.b/c.STL" gives
    // "stl".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Appends the value's bytes in the host's own order; the headers written below declare
// little-endian, so the output relies on a little-endian host. Callers cast to the exact width the
// format needs.
template <class T> void put(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

std::string stlBytes(const Isosurface& s) {
    std::string out;
    // 84 is the 80-byte header plus the 4-byte count; 50 is twelve floats plus a 2-byte field. Two
    // triangles make 184 bytes.
    out.reserve(84 + 50 * s.triangles());
    std::string header = "binary STL of a field's boundary, written by Vireo";
    // Readers find the triangle count at byte 80, so the text is padded to exactly that length.
    header.resize(80, ' ');
    out += header;
    put(out, uint32_t(s.triangles()));
    for (std::size_t t = 0; t < s.triangles(); ++t) {
        const SurfaceVertex* v = &s.vertices[3 * t];
        // The facet normal is the normalised sum of the three vertex normals, not the cross
        // product of the edges, so it follows the field's normals whatever the corner order. If
        // they cancel out, the length is 0 and a zero normal is written instead of dividing by
        // zero.
        float n[3] = {v[0].nx + v[1].nx + v[2].nx, v[0].ny + v[1].ny + v[2].ny,
                      v[0].nz + v[1].nz + v[2].nz};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n)
            c = len > 0 ? c / len : 0;
        for (float c : n)
            put(out, c);
        for (int q = 0; q < 3; ++q) {
            put(out, v[q].x);
            put(out, v[q].y);
            put(out, v[q].z);
        }
        put(out, uint16_t(0));
    }
    return out;
}

std::string plyBytes(const IndexedSurface& m) {
    std::string out =
        "ply\nformat binary_little_endian 1.0\ncomment a field's boundary, written by "
        "Vireo\nelement vertex " +
        std::to_string(m.points.size()) +
        "\nproperty float x\nproperty float y\nproperty float z\nproperty float "
        "nx\nproperty float ny\nproperty float nz\nelement face " +
        std::to_string(m.corners.size() / 3) +
        "\nproperty list uchar int vertex_indices\nend_header\n";
    // A point takes six floats, 24 bytes; a face takes one count byte and three 4-byte indices, 13
    // bytes.
    out.reserve(out.size() + 24 * m.points.size() + 13 * (m.corners.size() / 3));
    for (const SurfaceVertex& v : m.points)
        for (float c : {v.x, v.y, v.z, v.nx, v.ny, v.nz})
            put(out, c);
    for (std::size_t t = 0; t < m.corners.size(); t += 3) {
        put(out, uint8_t(3));
        for (int q = 0; q < 3; ++q)
            put(out, int32_t(m.corners[t + std::size_t(q)]));
    }
    return out;
}

// VTK's XML PolyData with every array appended as raw binary, each block led by its size in
// bytes (UInt64), as VTK's own writer does with header_type="UInt64".
std::string vtpBytes(const IndexedSurface& m) {
    const std::size_t np = m.points.size(), nt = m.corners.size() / 3;
    const uint64_t pointsBytes = 12 * np, normalsBytes = 12 * np, connBytes = 8 * 3 * nt,
                   offsetsBytes = 8 * nt;
    // Offsets count from the byte after the underscore that opens the appended data, and each
    // block is preceded by its 8-byte size. With 4 points and 2 triangles the points take 48
    // bytes, so the normals start at 56, the connectivity at 112 and the offsets at 168.
    const uint64_t o1 = 8 + pointsBytes, o2 = o1 + 8 + normalsBytes, o3 = o2 + 8 + connBytes;
    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"PolyData\" version=\"1.0\" byte_order=\"LittleEndian\" "
        "header_type=\"UInt64\">\n"
        "  <PolyData>\n"
        "    <Piece NumberOfPoints=\"" +
        std::to_string(np) +
        "\" NumberOfVerts=\"0\" NumberOfLines=\"0\" NumberOfStrips=\"0\" NumberOfPolys=\"" +
        std::to_string(nt) +
        "\">\n"
        "      <PointData Normals=\"Normals\">\n"
        "        <DataArray type=\"Float32\" Name=\"Normals\" NumberOfComponents=\"3\" "
        "format=\"appended\" offset=\"" +
        std::to_string(o1) +
        "\"/>\n"
        "      </PointData>\n"
        "      <Points>\n"
        "        <DataArray type=\"Float32\" Name=\"Points\" NumberOfComponents=\"3\" "
        "format=\"appended\" offset=\"0\"/>\n"
        "      </Points>\n"
        "      <Polys>\n"
        "        <DataArray type=\"Int64\" Name=\"connectivity\" format=\"appended\" offset=\"" +
        std::to_string(o2) +
        "\"/>\n"
        "        <DataArray type=\"Int64\" Name=\"offsets\" format=\"appended\" offset=\"" +
        std::to_string(o3) +
        "\"/>\n"
        "      </Polys>\n"
        "    </Piece>\n"
        "  </PolyData>\n"
        "  <AppendedData encoding=\"raw\">\n   _";
    out.reserve(out.size() + o3 + 8 + offsetsBytes + 32);
    // The blocks must follow in the order the offsets were computed: points, normals,
    // connectivity, offsets. Moving one, or changing an element's width, means changing the sums
    // above as well.
    put(out, pointsBytes);
    for (const SurfaceVertex& v : m.points)
        for (float c : {v.x, v.y, v.z})
            put(out, c);
    put(out, normalsBytes);
    for (const SurfaceVertex& v : m.points)
        for (float c : {v.nx, v.ny, v.nz})
            put(out, c);
    put(out, connBytes);
    for (uint32_t c : m.corners)
        put(out, int64_t(c));
    put(out, offsetsBytes);
    // Each entry is the end of a polygon in the connectivity array, not its start: two triangles
    // give 3 and 6.
    for (std::size_t t = 1; t <= nt; ++t)
        put(out, int64_t(3 * t));
    out += "\n  </AppendedData>\n</VTKFile>\n";
    return out;
}

struct PositionKey {
    float x, y, z;
    // Comparing bits keeps equality in step with PositionHash, which hashes the same bits. 0.0 and
    // -0.0 therefore count as different positions. The three floats leave no padding that could
    // upset the comparison.
    bool operator==(const PositionKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
struct PositionHash {
    std::size_t operator()(const PositionKey& k) const {
        uint32_t b[3];
        std::memcpy(b, &k, sizeof b);
        uint64_t h = 1469598103934665603ull;
        for (uint32_t w : b)
            h = (h ^ w) * 1099511628211ull;
        // Folds the upper bits into the lower ones, which would otherwise see little of the upper
        // bits of the coordinates.
        return std::size_t(h ^ (h >> 29));
    }
};

} // namespace

bool surfaceFormatForName(const std::string& name, SurfaceFormat& out) {
    const std::string ext = lowerExtension(name);
    if (ext == "stl")
        out = SurfaceFormat::Stl;
    else if (ext == "ply")
        out = SurfaceFormat::Ply;
    else if (ext == "vtp")
        out = SurfaceFormat::Vtp;
    else
        return false;
    return true;
}

IndexedSurface indexSurface(const Isosurface& s) {
    // The extraction computes a crossing shared by several tetrahedra from the same two grid
    // points each time, so equal positions are exactly equal floats.
    IndexedSurface m;
    std::unordered_map<PositionKey, uint32_t, PositionHash> seen;
    seen.reserve(s.vertices.size() / 4 + 16);
    m.corners.reserve(s.vertices.size());
    for (const SurfaceVertex& v : s.vertices) {
        // The candidate index is the next free one and is used only if the position is new;
        // otherwise the earlier index comes back and the first vertex's normal stays. Triangles A
        // B C and C B D give points A B C D and corners 0 1 2 2 1 3.
        const auto [it, added] =
            seen.try_emplace(PositionKey{v.x, v.y, v.z}, uint32_t(m.points.size()));
        if (added)
            m.points.push_back(v);
        m.corners.push_back(it->second);
    }
    return m;
}

std::string surfaceBytes(const Isosurface& s, SurfaceFormat format) {
    switch (format) {
    case SurfaceFormat::Stl:
        return stlBytes(s);
    case SurfaceFormat::Ply:
        return plyBytes(indexSurface(s));
    case SurfaceFormat::Vtp:
        return vtpBytes(indexSurface(s));
    }
    // Reached only by a value outside the enumerators.
    return {};
}

bool writeSurfaceFile(const std::string& path, const Isosurface& s, std::string& error) {
    SurfaceFormat format{};
    if (!surfaceFormatForName(path, format)) {
        error = path + ": the surface is written as .stl, .ply or .vtp (by the name's extension)";
        return false;
    }
    // Keeps three corners per triangle within 32 bits, so the uint32_t indices of indexSurface and
    // the STL triangle count cannot wrap. Like the extension check, it comes before any bytes are
    // built, so a refusal leaves an existing file untouched.
    if (s.triangles() > UINT32_MAX / 3) {
        error = path + ": the surface has too many triangles for the file";
        return false;
    }
    return writeFileSafely(path, surfaceBytes(s, format), error);
}
