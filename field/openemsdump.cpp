/*
 * Reads an openEMS HDF5 dump into a plain OpenEmsDump and tells files of another kind from damaged
 * ones. readOpenEmsDumpFile goes from cheap tests to costly ones: the file's type, the HDF5
 * signature, the version attribute, the mesh, and last the field pair. Each dataset passes through
 * readDataset, which compares its size with the file's and with memory before it allocates. Parts
 * that are merely absent stay empty in the result for the caller to check, and the result is
 * handed over only at the end.
 */
#include "openemsdump.h"

#include "memory.h"

#include <hdf5.h>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// An HDF5 identifier closed with the call that fits it.
class Handle {
public:
    Handle(hid_t id, herr_t (*close)(hid_t)) : m_id(id), m_close(close) {}
    // HDF5 reports failure as a negative identifier, so such a handle has nothing to close. Local
    // handles close in reverse order of declaration, an attribute's type before the attribute
    // itself.
    ~Handle() {
        if (m_id >= 0)
            m_close(m_id);
    }
    // A copy would close the same identifier a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    hid_t get() const { return m_id; }
    explicit operator bool() const { return m_id >= 0; }

private:
    hid_t m_id;
    herr_t (*m_close)(hid_t);
};

// An error from H5Lexists is negative and counts as absent. The call needs the groups before the
// last link to exist, so callers test /FieldData before /FieldData/TD.
bool linkExists(hid_t at, const char* path) {
    return H5Lexists(at, path, H5P_DEFAULT) > 0;
}

// Elements of a dataset or attribute space, with its dims; -1 when the space is not simple.
int64_t spaceElements(hid_t space, std::vector<uint64_t>* dims) {
    const int rank = H5Sget_simple_extent_ndims(space);
    if (rank < 0 || rank > 8)
        return -1;
    hsize_t d[8] = {};
    H5Sget_simple_extent_dims(space, d, nullptr);
    // A scalar space has rank 0 and so counts as one element, the product of no dimensions.
    uint64_t n = 1;
    for (int i = 0; i < rank; ++i) {
        // Dividing first keeps the product within 2^62 without overflow, so it fits the int64_t
        // returned. A failure here can leave some dims already pushed; readDataset discards them
        // with its local vector.
        if (d[i] > (uint64_t(1) << 40) || (d[i] != 0 && n > (uint64_t(1) << 62) / d[i]))
            return -1;
        n *= d[i];
        if (dims)
            dims->push_back(d[i]);
    }
    return int64_t(n);
}

// A numeric attribute as doubles; false when it is not one.
bool readDoubles(hid_t at, const char* name, std::vector<double>& out) {
    if (H5Aexists(at, name) <= 0)
        return false;
    Handle a(H5Aopen(at, name, H5P_DEFAULT), H5Aclose);
    if (!a)
        return false;
    Handle type(H5Aget_type(a.get()), H5Tclose);
    const H5T_class_t cls = H5Tget_class(type.get());
    // Either class will do because H5Aread converts to double.
    if (cls != H5T_FLOAT && cls != H5T_INTEGER)
        return false;
    Handle space(H5Aget_space(a.get()), H5Sclose);
    const int64_t n = spaceElements(space.get(), nullptr);
    if (n < 0 || n > 1 << 20)
        return false;
    out.assign(std::size_t(n), 0.0);
    // An attribute of zero elements succeeds with an empty vector, so a caller that needs a value
    // must also look at the size, as the version test does.
    return n == 0 || H5Aread(a.get(), H5T_NATIVE_DOUBLE, out.data()) >= 0;
}

// A float dataset whole, as `T`; `limit` elements at most.
template <class T>
DumpFileStatus readDataset(hid_t file, const std::string& path, hid_t memType, uint64_t limit,
                           std::vector<T>& out, std::vector<uint64_t>* dims, std::string& error) {
    Handle d(H5Dopen2(file, path.c_str(), H5P_DEFAULT), H5Dclose);
    if (!d) {
        error = "broken at " + path + ": the dataset cannot be opened";
        return DumpFileStatus::Broken;
    }
    Handle type(H5Dget_type(d.get()), H5Tclose);
    if (H5Tget_class(type.get()) != H5T_FLOAT) {
        error = path + " does not hold floating-point numbers";
        return DumpFileStatus::NotMine;
    }
    Handle space(H5Dget_space(d.get()), H5Sclose);
    std::vector<uint64_t> shape;
    const int64_t n = spaceElements(space.get(), &shape);
    // The limit is the number of floats the whole file could hold: 4,194,304 bytes give 1,048,576.
    // A header that claims more is refused before any memory is asked for.
    if (n < 0 || uint64_t(n) > limit) {
        error = "broken at " + path + ": its size does not agree with the file's";
        return DumpFileStatus::Broken;
    }
    if (dims)
        *dims = shape;
    if (!memoryFits(uint64_t(n) * sizeof(T))) {
        error = "not enough memory to read " + path + " (" +
                byteCountText(uint64_t(n) * sizeof(T)) + ")";
        return DumpFileStatus::Broken;
    }
    out.resize(std::size_t(n));
    // memType must describe T, since HDF5 converts the stored numbers to it and writes them
    // straight into out.
    if (n > 0 && H5Dread(d.get(), memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data()) < 0) {
        out.clear();
        error =
            "broken at " + path + ": its data cannot be read (the file is truncated or damaged)";
        return DumpFileStatus::Broken;
    }
    return DumpFileStatus::Read;
}

// The file keeps coordinates as float32: 0.105 is 0.10499999672174454 there. Each becomes the
// double of its shortest decimal form, which is what the simulation's script gave.
double shortestDouble(float f) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    // from_chars leaves its target alone when it fails, so d starts as the plainly widened value.
    double d = f;
    std::from_chars(buf, r.ptr, d);
    return d;
}

// H5Literate hands back the vector it was given as data; returning zero makes it go on to the next
// link.
herr_t collectName(hid_t, const char* name, const H5L_info_t*, void* data) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(name);
    return 0;
}

} // namespace

DumpFileStatus readOpenEmsDumpFile(const std::string& path, OpenEmsDump& out, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return DumpFileStatus::Broken;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return DumpFileStatus::NotMine;
    }
    // The library's own report of each failure goes to stderr otherwise; ours names the file.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // A file without the signature is foreign, while one that has it and still fails to open below
    // is reported as damaged.
    if (H5Fis_hdf5(path.c_str()) <= 0) {
        error = "not an HDF5 file";
        return DumpFileStatus::NotMine;
    }
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file) {
        error = "the HDF5 file cannot be opened: it is truncated or damaged";
        return DumpFileStatus::Broken;
    }
    OpenEmsDump d;
    std::vector<double> version;
    if (!readDoubles(file.get(), "openEMS_HDF5_version", version) || version.size() != 1) {
        error = "an HDF5 file, but not an openEMS field dump (it has no openEMS_HDF5_version)";
        return DumpFileStatus::NotMine;
    }
    d.version = version[0];
    // Nothing in the file can be bigger than the file itself (no dump is compressed).
    const uint64_t fileFloats = uint64_t(st.st_size) / sizeof(float);
    if (linkExists(file.get(), "/Mesh")) {
        Handle mesh(H5Gopen2(file.get(), "/Mesh", H5P_DEFAULT), H5Gclose);
        if (mesh)
            H5Literate(mesh.get(), H5_INDEX_NAME, H5_ITER_NATIVE, nullptr, collectName,
                       &d.meshNames);
        // A missing axis is no error at this point: its lines stay empty, and meshNames still
        // shows what the group holds.
        for (int a = 0; a < 3; ++a) {
            const std::string name = std::string("/Mesh/") + "xyz"[a];
            if (!linkExists(file.get(), name.c_str()))
                continue;
            std::vector<float> lines;
            DumpFileStatus s =
                readDataset(file.get(), name, H5T_NATIVE_FLOAT, fileFloats, lines, nullptr, error);
            if (s != DumpFileStatus::Read)
                return s;
            for (float f : lines)
                d.lines[std::size_t(a)].push_back(shortestDouble(f));
        }
    }
    d.timeDomain = linkExists(file.get(), "/FieldData") && linkExists(file.get(), "/FieldData/TD");
    d.frequencyDomain =
        linkExists(file.get(), "/FieldData") && linkExists(file.get(), "/FieldData/FD");
    if (d.frequencyDomain) {
        Handle fd(H5Gopen2(file.get(), "/FieldData/FD", H5P_DEFAULT), H5Gclose);
        // The result is not tested: without a readable attribute the problem is left to the check
        // of the finished dump.
        if (fd)
            readDoubles(fd.get(), "frequency", d.frequencies);
        const std::string re = "/FieldData/FD/f0_real", im = "/FieldData/FD/f0_imag";
        // With any other version the pair is not read, yet the function still returns Read with
        // dims, re and im empty, so the caller can report the version itself.
        if (d.version == 0.2 && linkExists(file.get(), re.c_str()) &&
            linkExists(file.get(), im.c_str())) {
            std::vector<uint64_t> imDims;
            DumpFileStatus s =
                readDataset(file.get(), re, H5T_NATIVE_FLOAT, fileFloats, d.re, &d.dims, error);
            if (s == DumpFileStatus::Read)
                s = readDataset(file.get(), im, H5T_NATIVE_FLOAT, fileFloats, d.im, &imDims, error);
            if (s != DumpFileStatus::Read)
                return s;
            // Whole shapes are compared, not counts: [3][2][4][5] and [3][4][2][5] both have 360 /
            // 3 = 120 elements but order them differently.
            if (imDims != d.dims) {
                error = "broken at " + im + ": its size differs from " + re + "'s";
                return DumpFileStatus::Broken;
            }
        }
    }
    // Until here only d was filled, so every earlier return leaves the caller's dump as it was.
    out = std::move(d);
    return DumpFileStatus::Read;
}
