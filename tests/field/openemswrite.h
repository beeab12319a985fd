/*
 * Writes one HDF5 file from a DumpSpec: a version attribute on the root, one dataset per axis
 * under /Mesh, and the field under /FieldData in the group the spec names. The field values come
 * from the spec's own arrays or, when re is empty, from its callback or constants. Each HDF5
 * handle is closed by the code that opened it, so nothing stays open once the file is closed.
 */
#pragma once
// Writes small dumps in the layout that openEMS writes (and in layouts it does not), for tests
// and benchmarks.

#include <hdf5.h>

#include <cstdint>
#include <string>
#include <vector>

struct DumpSpec {
    double version = 0.2;
    // Needs at least three names, one for each entry of lines; the writer indexes 0 to 2.
    std::vector<std::string> axisNames{"x", "y", "z"};
    std::vector<float> lines[3];
    const char* group = "FD"; // "TD" for a time-domain dump
    std::vector<double> frequencies{5e8};
    bool vector = true;        // three components; false: a scalar (as SAR)
    // When given, they must hold a float for each component and grid point, because the dataset's
    // dimensions decide how much is read.
    std::vector<float> re, im; // [component][z][y][x]; filled with value() when empty
    float (*value)(int c, std::size_t x, std::size_t y, std::size_t z, bool imag) = nullptr;
};

inline bool writeDump(const std::string& path, const DumpSpec& s) {
    hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (f < 0)
        return false;
    auto attr = [](hid_t at, const char* name, const std::vector<double>& v) {
        hsize_t n = v.size();
        hid_t sp = H5Screate_simple(1, &n, nullptr);
        hid_t a = H5Acreate2(at, name, H5T_IEEE_F64LE, sp, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(a, H5T_NATIVE_DOUBLE, v.data());
        H5Aclose(a);
        H5Sclose(sp);
    };
    auto dataset = [](hid_t at, const std::string& name, const std::vector<hsize_t>& dims,
                      const float* data) {
        hid_t sp = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
        // Stored as little-endian 32-bit floats whatever the host; HDF5 converts from the native
        // type on writing.
        hid_t d =
            H5Dcreate2(at, name.c_str(), H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, data);
        H5Dclose(d);
        H5Sclose(sp);
    };
    attr(f, "openEMS_HDF5_version", {s.version});
    hid_t mesh = H5Gcreate2(f, "/Mesh", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    for (int a = 0; a < 3; ++a)
        dataset(mesh, s.axisNames[std::size_t(a)], {hsize_t(s.lines[a].size())}, s.lines[a].data());
    H5Gclose(mesh);
    hid_t fdata = H5Gcreate2(f, "/FieldData", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hid_t g = H5Gcreate2(fdata, s.group, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const std::size_t nx = s.lines[0].size(), ny = s.lines[1].size(), nz = s.lines[2].size();
    const int comps = s.vector ? 3 : 1;
    std::vector<float> re = s.re, im = s.im;
    // x runs fastest and the component slowest, matching dims below. On a 2 x 3 x 4 grid,
    // component 1 at x 1, y 2, z 3 lands at 24 + (3 * 3 + 2) * 2 + 1 = 47.
    if (re.empty()) {
        for (int c = 0; c < comps; ++c)
            for (std::size_t z = 0; z < nz; ++z)
                for (std::size_t y = 0; y < ny; ++y)
                    for (std::size_t x = 0; x < nx; ++x) {
                        re.push_back(s.value ? s.value(c, x, y, z, false) : 1.0f);
                        im.push_back(s.value ? s.value(c, x, y, z, true) : 0.0f);
                    }
    }
    std::vector<hsize_t> dims{hsize_t(nz), hsize_t(ny), hsize_t(nx)};
    if (s.vector)
        dims.insert(dims.begin(), 3);
    if (std::string(s.group) == "FD") {
        attr(g, "frequency", s.frequencies);
        // The same values are written for each frequency: two frequencies give f0_real, f0_imag,
        // f1_real and f1_imag.
        for (std::size_t n = 0; n < s.frequencies.size(); ++n) {
            dataset(g, "f" + std::to_string(n) + "_real", dims, re.data());
            dataset(g, "f" + std::to_string(n) + "_imag", dims, im.data());
        }
    } else {
        // Any group name other than FD ends here, with a single real dataset and no frequency
        // attribute.
        dataset(g, "00000000", dims, re.data());
    }
    H5Gclose(g);
    H5Gclose(fdata);
    H5Fclose(f);
    return true;
}
