// Near field of a thin half-wave dipole in free space, written as a .vrd file (E and H).
//
// The dipole lies on the Z axis, centre-fed, with the sinusoidal current
// I(z) = I0 sin(k (h - |z|)), h = lambda / 4. Its fields are closed-form in the distances R1
// and R2 to the two ends and R0 to the centre (the cos(kh) terms vanish for a half wave):
//   Ez   = -j 30 I0 (e^-jkR1 / R1 + e^-jkR2 / R2)
//   Erho =  j 30 I0 / rho ((z - h) e^-jkR1 / R1 + (z + h) e^-jkR2 / R2)
//   Hphi =  j I0 / (4 pi rho) (e^-jkR1 + e^-jkR2)
//
// Usage: vireo_dipole OUT.vrd [frequency MHz]

#include "fieldstore.h"
#include "vrdfile.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

using cd = std::complex<double>;

struct Sample {
    cd x, y, z;
};

void store(FieldPoint& p, double x, double y, double z, const Sample& s) {
    p.x = x;
    p.y = y;
    p.z = z;
    auto deg = [](cd c) { return std::arg(c) * 180.0 / std::numbers::pi; };
    p.ampX = std::abs(s.x);
    p.phaseX = deg(s.x);
    p.ampY = std::abs(s.y);
    p.phaseY = deg(s.y);
    p.ampZ = std::abs(s.z);
    p.phaseZ = deg(s.z);
    p.magnitude = std::sqrt(std::norm(s.x) + std::norm(s.y) + std::norm(s.z));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.vrd [frequency MHz]\n", argv[0]);
        return 1;
    }
    const double mhz = argc > 2 ? std::atof(argv[2]) : 299.792458;
    if (!(mhz > 0)) {
        std::fprintf(stderr, "%s: the frequency must be positive\n", argv[0]);
        return 1;
    }
    const double c0 = 299792458.0;
    const double lambda = c0 / (mhz * 1e6);
    const double k = 2 * std::numbers::pi / lambda;
    const double h = lambda / 4;
    const double i0 = 1.0;           // A, feed current
    const double eta30 = 29.9792458; // eta0 / (4 pi)
    const cd j(0, 1);

    // An even count keeps the grid off the wire (rho = 0).
    GridSpec g;
    g.fieldKind = 2;
    g.power = 0.5 * 73.13 * i0 * i0; // radiated power of the half-wave dipole
    g.xStart = -lambda;
    g.xStop = lambda;
    g.nx = 50;
    g.yStart = -lambda;
    g.yStop = lambda;
    g.ny = 50;
    g.zStart = 0;
    g.zStop = 0.5 * lambda;
    g.nz = 5;

    FieldStore s;
    const std::size_t n = std::size_t(g.pointTotal());
    s.e.points = PointArray(n);
    s.h.points = PointArray(n);
    std::size_t idx = 0;
    for (int iz = 0; iz < g.nz; ++iz)
        for (int iy = 0; iy < g.ny; ++iy)
            for (int ix = 0; ix < g.nx; ++ix, ++idx) {
                const double x = g.xStart + (g.xStop - g.xStart) * ix / (g.nx - 1);
                const double y = g.yStart + (g.yStop - g.yStart) * iy / (g.ny - 1);
                const double z = g.zStart + (g.zStop - g.zStart) * iz / (g.nz - 1);
                const double rho = std::hypot(x, y);
                const double r1 = std::hypot(rho, z - h), r2 = std::hypot(rho, z + h);
                const cd e1 = std::exp(-j * k * r1), e2 = std::exp(-j * k * r2);
                const cd ez = -j * eta30 * i0 * (e1 / r1 + e2 / r2);
                const cd erho = j * eta30 * i0 / rho * ((z - h) * e1 / r1 + (z + h) * e2 / r2);
                const cd hphi = j * i0 / (4 * std::numbers::pi * rho) * (e1 + e2);
                const double cphi = x / rho, sphi = y / rho;
                store(s.e.points[idx], x, y, z, {erho * cphi, erho * sphi, ez});
                store(s.h.points[idx], x, y, z, {-hphi * sphi, hphi * cphi, cd(0)});
            }
    for (FieldSet* set : {&s.e, &s.h}) {
        const Extremes x = extremesOf(set->points.span());
        set->grid = g;
        set->max = x.max;
        set->min = x.min;
        set->loaded = true;
    }
    s.anyLoaded = true;
    s.pointCount = int32_t(n);
    s.power = g.power;

    const SaveResult r = saveVrdFile(s, argv[1]);
    if (r.status != SaveStatus::Saved) {
        std::fprintf(stderr, "%s\n", r.error.empty() ? "nothing to save" : r.error.c_str());
        return 1;
    }
    std::printf("%s: %d x %d x %d points at %.1f MHz\n", r.path.c_str(), g.nx, g.ny, g.nz, mhz);
    return 0;
}
