/*
 * Decides whether an openEMS field dump can be used, turns it into evenly spaced field points, and
 * works out the power a port accepts from its probe signals. The checks return an empty string for
 * acceptance and otherwise a phrase with the first reason for refusal. A dump has to pass
 * checkOpenEmsDump before planDumpGrid and dumpPoints see it, since they index its lines and data
 * without testing sizes again. planDumpGrid chooses the grid and whether to resample, and
 * dumpPoints follows that plan. On the power side, parseProbeFile guarantees the two samples that
 * probeTransform and portAcceptedPower read unchecked.
 */
#include "openems.h"

#include "filename.h"
#include "parallel.h"
#include "textimport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view stemOf(std::string_view path) {
    std::string_view name = fileNameOf(path);
    return name.substr(0, name.size() - extensionOf(name).size());
}

// Where in the stem the letter that names the field stands (npos when none does): the whole
// stem, its first letter before a non-letter, or its last letter after one.
std::size_t fieldLetterAt(std::string_view stem) {
    auto field = [](char c) { return c == 'E' || c == 'e' || c == 'H' || c == 'h'; };
    if (stem.empty())
        return std::string_view::npos;
    // The start is tried before the end, so E_H counts as E. A letter next to the field letter
    // rules it out: Efield names nothing, while E_1 and dump_H do.
    if (field(stem[0]) && (stem.size() == 1 || !isLetter(stem[1])))
        return 0;
    const std::size_t last = stem.size() - 1;
    if (stem.size() > 1 && field(stem[last]) && !isLetter(stem[last - 1]))
        return last;
    return std::string_view::npos;
}

} // namespace

DumpQuantity quantityOfDumpName(std::string_view path) {
    const std::string_view stem = stemOf(path);
    const std::size_t at = fieldLetterAt(stem);
    if (at == std::string_view::npos)
        return DumpQuantity::Unknown;
    return stem[at] == 'E' || stem[at] == 'e' ? DumpQuantity::E : DumpQuantity::H;
}

std::string partnerDumpName(std::string_view path) {
    const std::string_view stem = stemOf(path);
    const std::size_t at = fieldLetterAt(stem);
    if (at == std::string_view::npos)
        return {};
    std::string out(path);
    char& c = out[std::size_t(stem.data() - path.data()) + at];
    c = c == 'E' ? 'H' : c == 'e' ? 'h' : c == 'H' ? 'E' : 'e';
    return out;
}

// The order counts: the mesh lines are known to be present and rising before the dimensions are
// compared with them, and the array lengths are settled before the values are read.
std::string checkOpenEmsDump(const OpenEmsDump& d) {
    if (d.version != 0.2) {
        char v[32];
        std::snprintf(v, sizeof v, "%g", d.version);
        return std::string("its layout (version ") + v +
               ") is not one this program reads (it reads version 0.2)";
    }
    // The names may come in any order. The size is tested first because is_permutation reads as
    // many entries from the array of three as meshNames has.
    const bool cartesian = d.meshNames.size() == 3 &&
                           std::is_permutation(d.meshNames.begin(), d.meshNames.end(),
                                               std::array<std::string, 3>{"x", "y", "z"}.begin());
    if (!cartesian) {
        for (const std::string& n : d.meshNames)
            if (n == "rho" || n == "alpha" || n == "r" || n == "a")
                return "its mesh is cylindrical (rho, alpha, z): only Cartesian meshes are read";
        return "its mesh is not the x, y, z lines of a Cartesian mesh";
    }
    if (!d.frequencyDomain)
        return d.timeDomain ? "it is a time-domain dump: only frequency-domain dumps (dump types "
                              "10 and 11, E and H) are read"
                            : "it holds no frequency-domain field data";
    if (d.frequencies.empty())
        return "it names no frequency";
    for (double f : d.frequencies)
        if (!std::isfinite(f) || f <= 0)
            return "its frequencies are not positive numbers";
    for (int a = 0; a < 3; ++a) {
        const std::vector<double>& l = d.lines[std::size_t(a)];
        if (l.empty())
            return std::string("its mesh has no ") + "xyz"[a] + " line";
        // Equal neighbours are refused as well, since tapsFor divides by the distance between two
        // lines. A single line passes.
        for (std::size_t i = 0; i < l.size(); ++i)
            if (!std::isfinite(l[i]) || (i > 0 && !(l[i] > l[i - 1])))
                return std::string("its ") + "xyz"[a] + " lines do not rise";
    }
    if (d.dims.size() != 4 || d.dims[0] != 3)
        return "its field data are not three components on the mesh (a vector field as E and H "
               "dumps hold)";
    // The dimensions run component, z, y, x, so x varies fastest in the flat arrays; dumpPoints
    // computes its index on that basis.
    if (d.dims[1] != d.lines[2].size() || d.dims[2] != d.lines[1].size() ||
        d.dims[3] != d.lines[0].size())
        return "its field data do not have the size of its mesh";
    const uint64_t n = 3 * d.lines[0].size() * d.lines[1].size() * d.lines[2].size();
    if (d.re.size() != n || d.im.size() != n)
        return "its field data are incomplete";
    // Both numbers in the message count from 0: on a mesh of 2 by 2 by 2 lines, n is 24 and index
    // 13 is component 1, point 5.
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(d.re[i]) || !std::isfinite(d.im[i]))
            return "its field data hold a value that is not a finite number (component " +
                   std::to_string(i / (n / 3)) + ", point " + std::to_string(i % (n / 3)) + ")";
    return {};
}

namespace {

// The value of attribute `key` in the element text `tag`, or empty.
std::string_view attributeOf(std::string_view tag, std::string_view key) {
    for (std::size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        const std::size_t q = at + key.size();
        // A match must be a whole attribute name, with white space before it and an equals sign
        // and double quote after it, so Name inside FileName is passed over.
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n') ||
            q + 1 >= tag.size() || tag[q] != '=' || tag[q + 1] != '"')
            continue;
        const std::size_t end = tag.find('"', q + 2);
        if (end == std::string_view::npos)
            return {};
        return tag.substr(q + 2, end - q - 2);
    }
    return {};
}

// Gives -1 for whatever is not wholly a number, such as empty text, 10a or a value too large for
// long. A missing DumpType or DumpMode thus becomes -1, which checkDumpSetup refuses.
long wholeNumber(std::string_view s) {
    long v = -1;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : -1;
}

} // namespace

std::optional<DumpSetup> dumpSetupIn(std::string_view xml, std::string_view name) {
    for (std::size_t at = xml.find("<DumpBox"); at != std::string_view::npos;
         at = xml.find("<DumpBox", at + 1)) {
        const std::size_t end = xml.find('>', at);
        if (end == std::string_view::npos)
            break;
        const std::string_view tag = xml.substr(at, end - at);
        if (attributeOf(tag, "Name") != name)
            continue;
        DumpSetup s;
        s.type = wholeNumber(attributeOf(tag, "DumpType"));
        s.mode = wholeNumber(attributeOf(tag, "DumpMode"));
        return s;
    }
    return std::nullopt;
}

std::string checkDumpSetup(const DumpSetup& s, DumpQuantity byName) {
    const std::string type = std::to_string(s.type);
    if (s.type == 0 || s.type == 1)
        return "its setup makes it a time-domain dump (dump type " + type +
               "): only frequency-domain dumps (types 10 and 11, E and H) are read";
    if (s.type == 12 || s.type == 13 || s.type == 2 || s.type == 3)
        return "its setup makes it a dump of current density (dump type " + type +
               "): only E and H dumps are read";
    if (s.type >= 20 && s.type <= 22)
        return "its setup makes it a SAR dump (dump type " + type +
               "): only E and H dumps are read";
    if (s.type != 10 && s.type != 11)
        return "its setup gives dump type " + type + ": only types 10 and 11 (E and H) are read";
    // Type 10 is E and 11 is H. A byName other than E counts as H here, so an unknown quantity has
    // to be dealt with before the call.
    if ((s.type == 10) != (byName == DumpQuantity::E))
        return std::string("its name says ") + (byName == DumpQuantity::E ? "E" : "H") +
               " but its setup dumps " + (s.type == 10 ? "E" : "H");
    // dumpPoints places the values on the mesh lines themselves, which holds for node values only.
    if (s.mode != 1)
        return "its setup dumps it in mode " + std::to_string(s.mode) +
               (s.mode == 0   ? " (raw values half a cell apart)"
                : s.mode == 2 ? " (cell centres)"
                              : "") +
               ": only mode 1, the field at the mesh nodes, is read";
    return {};
}

bool uniformLines(const std::vector<double>& lines) {
    const std::size_t n = lines.size();
    if (n < 3)
        return true;
    const double step = (lines[n - 1] - lines[0]) / double(n - 1);
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (std::abs(lines[i] - (lines[0] + step * double(i))) > 1e-3 * step)
            return false;
    return true;
}

// Gives 0 when no axis has two lines. planDumpGrid asks for it only when some axis is uneven,
// which takes at least three lines, so it does not divide by 0.
double finestStep(const std::array<std::vector<double>, 3>& lines) {
    double finest = 0;
    for (const std::vector<double>& l : lines)
        for (std::size_t i = 1; i < l.size(); ++i) {
            const double s = l[i] - l[i - 1];
            if (s > 0 && (finest == 0 || s < finest))
                finest = s;
        }
    return finest;
}

// A step of 0 keeps a uniform mesh as it is and resamples an uneven one at the finest spacing of
// the three axes; a positive step resamples even a uniform mesh. out is written only on success.
bool planDumpGrid(const std::array<std::vector<double>, 3>& lines, double step, DumpGridPlan& out,
                  std::string& error) {
    DumpGridPlan plan;
    bool uniform = true;
    for (const std::vector<double>& l : lines)
        uniform = uniform && uniformLines(l);
    if (step != 0 && !(std::isfinite(step) && step > 0)) {
        error = "the resampling step must be a positive number of metres";
        return false;
    }
    plan.resampled = !uniform || step != 0;
    if (plan.resampled)
        plan.step = step != 0 ? step : finestStep(lines);
    double* start[3] = {&plan.grid.xStart, &plan.grid.yStart, &plan.grid.zStart};
    double* stop[3] = {&plan.grid.xStop, &plan.grid.yStop, &plan.grid.zStop};
    int32_t* count[3] = {&plan.grid.nx, &plan.grid.ny, &plan.grid.nz};
    uint64_t total = 1;
    for (int a = 0; a < 3; ++a) {
        const std::vector<double>& l = lines[std::size_t(a)];
        *start[a] = l.front();
        *stop[a] = l.back();
        double n = double(l.size());
        // A span of 1 with a step of 0.3 gives ceil(3.33) + 1 = 5 points, 0.25 apart. The factor
        // just below 1 keeps a quotient that rounding pushed slightly above 10 from costing an
        // extra point.
        if (plan.resampled && l.size() > 1) {
            // The step asked, or a little less so that the last point is the last line.
            n = std::ceil((l.back() - l.front()) / plan.step * (1 - 1e-9)) + 1;
        }
        // Tested before the cast, because converting a double beyond the range of int32_t is
        // undefined; the negated form also catches NaN.
        if (!(n <= double(std::numeric_limits<int32_t>::max()))) {
            error = "a step of " + std::to_string(plan.step) + " m gives too many points";
            return false;
        }
        *count[a] = int32_t(n);
        total *= uint64_t(n);
        if (total > uint64_t(std::numeric_limits<int32_t>::max())) {
            error = "a step of " + std::to_string(plan.step) + " m gives too many points";
            return false;
        }
    }
    out = plan;
    return true;
}

namespace {

// Where a grid coordinate falls among the mesh lines: the line below and the weight of the one
// above.
struct Tap {
    std::size_t i = 0;
    double w = 0;
};

std::vector<Tap> tapsFor(const std::vector<double>& lines, double start, double stop, int32_t n,
                         bool resampled) {
    std::vector<Tap> taps(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        // Here the grid points are the mesh lines, so weight 0 passes the stored values through
        // without blending.
        if (!resampled || lines.size() == 1) {
            taps[std::size_t(k)] = {std::size_t(k), 0};
            continue;
        }
        const double t = n == 1 ? start : start + (stop - start) * double(k) / double(n - 1);
        // The interval [lines[i], lines[i + 1]] that holds t.
        auto above = std::upper_bound(lines.begin(), lines.end(), t);
        std::size_t i = above == lines.begin() ? 0 : std::size_t(above - lines.begin()) - 1;
        i = std::min(i, lines.size() - 2);
        const double w = (t - lines[i]) / (lines[i + 1] - lines[i]);
        taps[std::size_t(k)] = {i, std::clamp(w, 0.0, 1.0)};
    }
    return taps;
}

double degrees(std::complex<double> c) {
    return std::atan2(c.imag(), c.real()) * (180.0 / std::numbers::pi);
}

} // namespace

void dumpPoints(const OpenEmsDump& d, const DumpGridPlan& plan, double scale, PointArray& out,
                Extremes& ext) {
    const GridSpec& g = plan.grid;
    const std::vector<Tap> tx = tapsFor(d.lines[0], g.xStart, g.xStop, g.nx, plan.resampled);
    const std::vector<Tap> ty = tapsFor(d.lines[1], g.yStart, g.yStop, g.ny, plan.resampled);
    const std::vector<Tap> tz = tapsFor(d.lines[2], g.zStart, g.zStop, g.nz, plan.resampled);
    const std::size_t mx = d.lines[0].size(), my = d.lines[1].size(), mz = d.lines[2].size();
    const std::size_t component = mx * my * mz;
    PointArray points(std::size_t(g.pointTotal()));
    // One entry for each z plane: a job writes only its own plane of points and its own entry, so
    // the jobs need no lock, and the entries are merged afterwards.
    std::vector<Extremes> planeExt(std::size_t(g.nz));
    // Coordinates are spaced evenly even without resampling, so on a mesh that is uniform only
    // within tolerance they may differ slightly from the lines. A single point sits at the start,
    // which avoids dividing by 0.
    auto coord = [](double a, double b, int32_t k, int32_t n) {
        return n == 1 ? a : a + (b - a) * double(k) / double(n - 1);
    };
    runJobs(std::size_t(g.nz), threadsFor(std::size_t(g.nz)), [&](std::size_t iz) {
        const Tap z = tz[iz];
        // The last line has no upper neighbour; when it is the lower one its weight z.w is 0, and
        // the clamp keeps the index in range.
        const std::size_t z1 = std::min(z.i + 1, mz - 1);
        Extremes e;
        FieldPoint* p = points.data() + iz * std::size_t(g.nx) * std::size_t(g.ny);
        for (int32_t iy = 0; iy < g.ny; ++iy) {
            const Tap y = ty[std::size_t(iy)];
            const std::size_t y1 = std::min(y.i + 1, my - 1);
            for (int32_t ix = 0; ix < g.nx; ++ix, ++p) {
                const Tap x = tx[std::size_t(ix)];
                const std::size_t x1 = std::min(x.i + 1, mx - 1);
                std::complex<double> v[3];
                for (std::size_t c = 0; c < 3; ++c) {
                    auto at = [&](std::size_t zi, std::size_t yi, std::size_t xi) {
                        // With 4, 3 and 2 lines along x, y and z, component is 24, and c = 1 at
                        // the far corner gives 24 + (1 * 3 + 2) * 4 + 3 = 47, the last value of
                        // the second component.
                        const std::size_t k = c * component + (zi * my + yi) * mx + xi;
                        return std::complex<double>(d.re[k], d.im[k]);
                    };
                    if (x.w == 0 && y.w == 0 && z.w == 0) {
                        v[c] = at(z.i, y.i, x.i);
                    } else {
                        // Blends along x, then y, then z. Complex values are blended, not
                        // amplitude and phase, since the mean of the phases 179 and -179 degrees
                        // would be 0 instead of 180.
                        auto row = [&](std::size_t zi, std::size_t yi) {
                            return at(zi, yi, x.i) * (1 - x.w) + at(zi, yi, x1) * x.w;
                        };
                        auto plane = [&](std::size_t zi) {
                            return row(zi, y.i) * (1 - y.w) + row(zi, y1) * y.w;
                        };
                        v[c] = plane(z.i) * (1 - z.w) + plane(z1) * z.w;
                    }
                    v[c] *= scale;
                }
                p->x = coord(g.xStart, g.xStop, ix, g.nx);
                p->y = coord(g.yStart, g.yStop, iy, g.ny);
                p->z = coord(g.zStart, g.zStop, int32_t(iz), g.nz);
                p->ampX = std::abs(v[0]);
                p->phaseX = degrees(v[0]);
                p->ampY = std::abs(v[1]);
                p->phaseY = degrees(v[1]);
                p->ampZ = std::abs(v[2]);
                p->phaseZ = degrees(v[2]);
                p->magnitude = std::sqrt(p->ampX * p->ampX + p->ampY * p->ampY + p->ampZ * p->ampZ);
                e.add(p->magnitude);
            }
        }
        planeExt[iz] = e;
    });
    Extremes all;
    for (const Extremes& e : planeExt)
        all.merge(e);
    out = std::move(points);
    ext = all;
}

bool parseProbeFile(std::string_view text, ProbeSignal& out, std::string& error) {
    ProbeSignal s;
    LineReader lines(text);
    std::string_view line;
    while (lines.next(line)) {
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string_view::npos || line[b] == '%')
            continue;
        line = line.substr(b);
        const char* p = line.data();
        const char* end = p + line.size();
        // Two numbers parted by tabs or spaces.
        const char* sep = std::find_if(p, end, [](char c) { return c == '\t' || c == ' '; });
        double t = 0, v = 0;
        const char* second = std::find_if(sep, end, [](char c) { return c != '\t' && c != ' '; });
        const char* secondEnd =
            std::find_if(second, end, [](char c) { return c == '\t' || c == ' ' || c == '\r'; });
        // A time on its own and a third column both fail the line; neither is dropped silently.
        if (!parseNumber(std::string_view(p, std::size_t(sep - p)), t) || second == end ||
            !parseNumber(std::string_view(second, std::size_t(secondEnd - second)), v) ||
            std::find_if(secondEnd, end, [](char c) { return c != '\t' && c != ' '; }) != end) {
            error = "line " + std::to_string(lines.lineNumber()) +
                    ": not a time and a value: " + quoteField(line);
            return false;
        }
        s.t.push_back(t);
        s.v.push_back(v);
    }
    if (s.t.size() < 2) {
        error = "it holds fewer than two samples";
        return false;
    }
    const double dt = s.t[1] - s.t[0];
    for (std::size_t i = 1; i < s.t.size(); ++i) {
        const double step = s.t[i] - s.t[i - 1];
        // The second term allows for times printed with few digits, whose differences get coarser
        // as the times grow: at t = 1e-6 with dt = 1e-12 it permits 1e-15, a thousandth of the
        // step.
        if (!(dt > 0) || std::abs(step - dt) > 1e-6 * dt + 1e-9 * std::abs(s.t[i])) {
            error = "its times do not rise in even steps (line " + std::to_string(i + 1) +
                    " of the samples)";
            return false;
        }
    }
    out = std::move(s);
    return true;
}

// A Fourier sum at one frequency. It uses the recorded times instead of n * dt, so a probe whose
// samples start later keeps its right phase. The factor 2 brings in the negative-frequency half of
// a real signal's spectrum, and the time step turns the sum into an integral.
std::complex<double> probeTransform(const ProbeSignal& s, double hz) {
    const double w = 2 * std::numbers::pi * hz;
    std::complex<double> sum = 0;
    for (std::size_t n = 0; n < s.t.size(); ++n)
        sum += s.v[n] * std::exp(std::complex<double>(0, -w * s.t[n]));
    return 2 * (s.t[1] - s.t[0]) * sum;
}

std::optional<double> portAcceptedPower(const ProbeSignal& u, const ProbeSignal& i, double hz,
                                        std::string& error) {
    const double du = u.t[1] - u.t[0], di = i.t[1] - i.t[0];
    if (u.t.size() != i.t.size() || std::abs(du - di) > 1e-6 * du) {
        error = "the voltage and current probes have different time steps or lengths";
        return std::nullopt;
    }
    // Half the sampling rate is the limit: a step of 1e-10 s resolves frequencies below 5e9 Hz.
    if (!(hz < 0.5 / du)) {
        error = "their sampling does not resolve the dump's frequency";
        return std::nullopt;
    }
    const std::complex<double> U = probeTransform(u, hz), I = probeTransform(i, hz);
    // Only the current in phase with the voltage counts: U = 2 and I = 0.5 - 0.5i give 0.5 * Re(2
    // * (0.5 + 0.5i)) = 0.5. A current of reversed sign makes p negative, which is refused below.
    const double p = 0.5 * (U * std::conj(I)).real();
    if (!std::isfinite(p) || !(p > 0)) {
        error = "they give no power accepted at the dump's frequency";
        return std::nullopt;
    }
    return p;
}
