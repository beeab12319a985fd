// Opening a 201^3 openEMS dump (E and H, 388 MB of field data) as a user does, `vireo --info
// E.h5`, side by side with h5dump -b reading the same bytes of both files, runs interleaved;
// and resampling a non-uniform 121^3 mesh onto a 1 cm grid on one core and on every core
// (taskset).
//
//     build/bench/bench_openems [RUNS]     (default 7)
#include "headlessrun.h"
#include "parallel.h"

#include <hdf5.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A dump in the layout openEMS 0.0.35 writes (version 0.2, /Mesh, /FieldData/FD/f0_real|imag).
void writeDump(const std::string& path, const std::vector<float> (&lines)[3], bool h) {
    hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    auto attr = [](hid_t at, const char* name, double v) {
        hsize_t n = 1;
        hid_t sp = H5Screate_simple(1, &n, nullptr);
        hid_t a = H5Acreate2(at, name, H5T_IEEE_F64LE, sp, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(a, H5T_NATIVE_DOUBLE, &v);
        H5Aclose(a);
        H5Sclose(sp);
    };
    auto dataset = [](hid_t at, const char* name, std::vector<hsize_t> dims, const float* d) {
        hid_t sp = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
        hid_t ds = H5Dcreate2(at, name, H5T_IEEE_F32LE, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, d);
        H5Dclose(ds);
        H5Sclose(sp);
    };
    attr(f, "openEMS_HDF5_version", 0.2);
    hid_t mesh = H5Gcreate2(f, "/Mesh", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const char* names[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a)
        dataset(mesh, names[a], {hsize_t(lines[a].size())}, lines[a].data());
    H5Gclose(mesh);
    hid_t fd = H5Gcreate2(f, "/FieldData", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hid_t g = H5Gcreate2(fd, "FD", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    attr(g, "frequency", 5e8);
    const std::size_t nx = lines[0].size(), ny = lines[1].size(), nz = lines[2].size();
    std::vector<float> re(3 * nx * ny * nz), im(re.size());
    for (std::size_t i = 0; i < re.size(); ++i) {
        re[i] = float(std::sin(double(i) * 1e-4)) * (h ? 0.01f : 1.0f);
        im[i] = float(std::cos(double(i) * 3e-4)) * (h ? 0.01f : 1.0f);
    }
    dataset(g, "f0_real", {3, nz, ny, nx}, re.data());
    dataset(g, "f0_imag", {3, nz, ny, nx}, im.data());
    H5Gclose(g);
    H5Gclose(fd);
    H5Fclose(f);
}

void report(const char* what, const std::vector<double>& v) {
    const Spread s = spreadOf(v);
    std::printf("  %-44s median %7.3f s  range %.3f - %.3f s\n", what, s.median, s.low, s.high);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path dir =
        fs::temp_directory_path() / ("vireo-bench-openems-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string vireo = thisBuildsVireo();

    std::vector<float> uniform[3], graded[3];
    for (int a = 0; a < 3; ++a) {
        for (int i = 0; i <= 200; ++i)
            uniform[a].push_back(float(-1 + 0.01 * i));
        // 121 lines from -0.6 to 0.6: 5 mm steps near the middle growing to 2 cm.
        for (int i = -60; i <= 60; ++i)
            graded[a].push_back(float(0.6 * std::copysign(std::pow(std::abs(i) / 60.0, 1.6), i)));
    }
    const std::string e = (dir / "E.h5").string(), h = (dir / "H.h5").string();
    const std::string ge = (dir / "graded" / "E.h5").string();
    fs::create_directories(dir / "graded");
    writeDump(e, uniform, false);
    writeDump(h, uniform, true);
    writeDump(ge, graded, false);
    std::printf("openEMS dumps: 201^3 E + H, %.0f MB of files; load %s\n",
                double(fs::file_size(e) + fs::file_size(h)) / 1e6, machineLoad().c_str());

    // Warm the page cache for both, so both read from memory.
    runHeadless(vireo, {"--info", e}, true);
    std::vector<double> open, dump, one, every;
    for (int r = 0; r < runs; ++r) {
        const HeadlessRun v = runHeadless(vireo, {"--info", e}, true);
        double d = 0;
        for (const std::string& f : {e, h}) {
            const HeadlessRun x =
                runHeadless("/usr/bin/h5dump",
                            {"-b", "LE", "-o", "/dev/null", "-d", "/FieldData/FD/f0_real", "-d",
                             "/FieldData/FD/f0_imag", f},
                            true);
            if (!x.ok)
                std::printf("h5dump failed\n");
            d += x.wall;
        }
        if (!v.ok)
            std::printf("vireo --info failed\n");
        open.push_back(v.wall);
        dump.push_back(d);
    }
    report("vireo --info E.h5 (E and H, whole process)", open);
    report("h5dump -b of both files' field data", dump);
    std::printf("  ratio of the medians: %.2f (the target: under 2)\n",
                spreadOf(open).median / spreadOf(dump).median);

    // Resampling: 121^3 graded lines onto 121^3 points (1 cm), E only; one core against all the
    // process may use (at most 8).
    const std::string cpus = "0-" + std::to_string(std::min(usableCpus(), 8u) - 1);
    for (int r = 0; r < runs; ++r) {
        one.push_back(runHeadless("/usr/bin/taskset",
                                  {"-c", "0", vireo, "--info", "--resample", "0.01", ge}, true)
                          .wall);
        every.push_back(runHeadless("/usr/bin/taskset",
                                    {"-c", cpus, vireo, "--info", "--resample", "0.01", ge}, true)
                            .wall);
    }
    std::printf("resampling a graded 121^3 mesh onto 121^3 points (E), load %s\n",
                machineLoad().c_str());
    report("one core (taskset -c 0)", one);
    report(("cores " + cpus).c_str(), every);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
