/*
 * Turns one or two openEMS dumps into the field sets of the store. loadOpenEmsDumps sorts the
 * names into E and H, adds a partner found on disk, and has readDump read and check each file. A
 * pair must agree in mesh and frequencies, because one grid plan and one scale serve both. The
 * scale comes from the probe files of a single feed port in the dump's folder; without one the
 * values stay as dumped. The points are built in local arrays, and the store is first written when
 * no step that returns false remains.
 */
#include "openemsload.h"

#include "filename.h"
#include "memory.h"
#include "numfmt.h"
#include "openems.h"
#include "openemsdump.h"
#include "textimport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace {

// A path that cannot be examined counts as no file; stat follows symbolic links, so a link to a
// regular file passes.
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Only A to Z change, whatever the locale, so the bytes of UTF-8 names pass through untouched.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// A bare name gives ".", which joinPath drops again, so names in messages look as the user typed
// them: "E.h5" leads to "port_ut_1", and "sim/E.h5" to "sim/port_ut_1".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder == "." ? name : folder + "/" + name;
}

// Why a dump's name does not say E or H.
std::string unknownQuantity(const std::string& name) {
    std::string stem(fileNameOf(name));
    stem = lowerAscii(stem.substr(0, stem.size() - extensionOf(stem).size()));
    // This only chooses the wording, as the dump is refused either way. "J_dump.h5" becomes
    // "j_dump" and gets the first message, "plane.h5" the second.
    if (stem.rfind("sar", 0) == 0 || stem.rfind("j", 0) == 0 ||
        stem.find("curr") != std::string::npos)
        return name + ": a dump of another quantity (current density or SAR, by its name): only E "
                      "and H dumps are read";
    return name + ": the file does not say whether it holds E or H, and its name does not either "
                  "(name the dumps E and H, as E.h5 and H.h5 or E-plane.h5 and H-plane.h5)";
}

// The name is kept as given, for messages and for finding the folder of the probe files.
struct ReadDump {
    std::string name;
    OpenEmsDump dump;
};

// The dump's setup in an openEMS XML file beside it, when one names it: its type and mode, which
// the dump itself does not record. Empty when none says otherwise.
std::string setupProblem(const std::string& name) {
    std::string stem(fileNameOf(name));
    stem = stem.substr(0, stem.size() - extensionOf(stem).size());
    std::error_code ec;
    // With the error code passed, a folder that cannot be opened gives an empty loop, and the dump
    // is accepted without a setup to compare.
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(name), ec)) {
        const std::string p = entry.path().string();
        // file_size returns the largest possible number when it fails, so a file of unknown size
        // is skipped like one above 16 MiB.
        if (lowerAscii(extensionOf(p)) != ".xml" || !entry.is_regular_file(ec) ||
            entry.file_size(ec) > (uint64_t(16) << 20))
            continue;
        TextFile text;
        std::string why;
        // An XML file that cannot be read is passed over, since it need not belong to the
        // simulation at all.
        if (!readTextFile(p, text, why))
            continue;
        // The first file that names this dump decides, for or against, and the search ends there.
        // Directory order is unspecified, so with several such files any of them may be the one.
        if (const std::optional<DumpSetup> s = dumpSetupIn(text.view(), stem)) {
            const std::string problem = checkDumpSetup(*s, quantityOfDumpName(name));
            return problem.empty() ? problem : problem + " (" + p + ")";
        }
    }
    return {};
}

bool readDump(const std::string& name, ReadDump& out, std::string& error) {
    out.name = name;
    std::string why;
    // Both failures stop the load; only a foreign file gets the added words that it is no openEMS
    // dump.
    switch (readOpenEmsDumpFile(name, out.dump, why)) {
    case DumpFileStatus::NotMine:
        error = name + ": not an openEMS field dump: " + why;
        return false;
    case DumpFileStatus::Broken:
        error = name + ": " + why;
        return false;
    case DumpFileStatus::Read:
        break;
    }
    // The content is checked before the setup, so a dump of an unsupported layout is reported as
    // such without a search through the folder.
    if (std::string problem = checkOpenEmsDump(out.dump); !problem.empty()) {
        error = name + ": " + problem;
        return false;
    }
    if (std::string problem = setupProblem(name); !problem.empty()) {
        error = name + ": " + problem;
        return false;
    }
    return true;
}

// The one feed port's probe files in `folder`: port_ut_N and port_it_N. Empty names when there is
// no port or more than one.
struct PortFiles {
    std::string u, i;
    int ports = 0;
};

PortFiles findPort(const std::string& folder) {
    std::map<std::string, int> seen; // port number -> 1 voltage, 2 current
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string n = entry.path().filename().string();
        for (const char* prefix : {"port_ut_", "port_it_"}) {
            const std::string p(prefix);
            // At least one character must follow the prefix and all must be digits: "port_ut_1"
            // counts, "port_ut_" and "port_ut_1a" do not. The character at index 5 of the prefix,
            // u or i, tells voltage from current. Ports are told apart by their text, so "1" and
            // "01" are two.
            if (n.size() > p.size() && n.compare(0, p.size(), p) == 0 &&
                std::all_of(n.begin() + std::ptrdiff_t(p.size()), n.end(),
                            [](char c) { return c >= '0' && c <= '9'; }))
                seen[n.substr(p.size())] |= prefix[5] == 'u' ? 1 : 2;
        }
    }
    PortFiles out;
    out.ports = int(seen.size());
    // One file of the pair is enough to make a port. Both names are then filled in, so that the
    // caller can say which probe is missing instead of silently leaving the dump unscaled.
    if (seen.size() == 1) {
        const std::string& number = seen.begin()->first;
        out.u = joinPath(folder, "port_ut_" + number);
        out.i = joinPath(folder, "port_it_" + number);
    }
    return out;
}

bool readProbe(const std::string& name, ProbeSignal& out, std::string& error) {
    TextFile text;
    std::string why;
    if (!readTextFile(name, text, why)) {
        error = name + ": " + why;
        return false;
    }
    if (!parseProbeFile(text.view(), out, why)) {
        error = name + ": not an openEMS probe file: " + why;
        return false;
    }
    return true;
}

// Exact comparison is meant: the coordinates of both dumps went through the same conversion, so
// equal stored values stay equal.
bool sameMesh(const OpenEmsDump& a, const OpenEmsDump& b) {
    return a.lines == b.lines;
}

} // namespace

// The object is created at the first call and lives until the program ends; callers change it
// through the reference.
OpenEmsOptions& openEmsOptions() {
    static OpenEmsOptions options;
    return options;
}

bool isOpenEmsDumpName(const std::string& name) {
    const std::string ext = lowerAscii(extensionOf(name));
    return ext == ".h5" || ext == ".hdf5";
}

bool loadOpenEmsDumps(FieldStore& store, const std::string& first, const std::string& second,
                      const OpenEmsOptions& options, OpenEmsNotes& notes, std::string& error) {
    std::string eName, hName;
    for (const std::string& name : {first, second}) {
        // The second name is empty when only one dump was given.
        if (name.empty())
            continue;
        switch (quantityOfDumpName(name)) {
        case DumpQuantity::E:
            if (!eName.empty()) {
                error = eName + " and " + name +
                        ": both are E dumps by their names (give one E "
                        "and one H dump)";
                return false;
            }
            eName = name;
            break;
        case DumpQuantity::H:
            if (!hName.empty()) {
                error = hName + " and " + name +
                        ": both are H dumps by their names (give one E "
                        "and one H dump)";
                return false;
            }
            hName = name;
            break;
        case DumpQuantity::Unknown:
            error = unknownQuantity(name);
            return false;
        }
    }
    // A partner is looked for only when no second file was named. Once found it is treated like a
    // named one, so a damaged partner fails the whole load.
    if (second.empty()) {
        const std::string partner = partnerDumpName(first);
        // The empty slot takes the partner: if eName is empty the first file was H, so the partner
        // is the E dump.
        if (!partner.empty() && isFile(partner))
            (eName.empty() ? eName : hName) = partner;
    }

    ReadDump e, h;
    if (!eName.empty() && !readDump(eName, e, error))
        return false;
    if (!hName.empty() && !readDump(hName, h, error))
        return false;
    // The E dump leads when there is one. It supplies the frequency, the grid lines and the folder
    // searched for probes.
    const ReadDump& main = eName.empty() ? h : e;
    if (!eName.empty() && !hName.empty()) {
        if (!sameMesh(e.dump, h.dump)) {
            error = eName + " and " + hName + ": the E and H dumps lie on different meshes";
            return false;
        }
        if (e.dump.frequencies != h.dump.frequencies) {
            error = eName + " and " + hName + ": the E and H dumps are of different frequencies";
            return false;
        }
    }
    const double hz = main.dump.frequencies.front();

    OpenEmsNotes n;
    n.mhz = hz / 1e6;
    n.frequencies = main.dump.frequencies.size();
    n.eFile = eName;
    n.hFile = hName;
    double scale = 1, power = options.power.value_or(0);
    const PortFiles port = findPort(folderOf(main.name));
    // The name is empty with no port and also with several, since one power cannot then be
    // assigned; in both cases scale stays 1 and power is what the user stated, or 0.
    if (!port.u.empty()) {
        const bool hasU = isFile(port.u), hasI = isFile(port.i);
        if (!hasU || !hasI) {
            error = (hasU ? port.u : port.i) + ": the port's " + (hasU ? "current" : "voltage") +
                    " probe beside it is missing, so the dump cannot be scaled to a power";
            return false;
        }
        ProbeSignal u, i;
        if (!readProbe(port.u, u, error) || !readProbe(port.i, i, error))
            return false;
        std::string why;
        const std::optional<double> accepted = portAcceptedPower(u, i, hz, why);
        if (!accepted) {
            error = port.u + " and " + port.i + ": the probe files do not match " + main.name +
                    ": " + why;
            return false;
        }
        power = options.power.value_or(kDefaultDumpPower);
        // Power goes with the square of the field, so amplitudes take the root of the ratio: 0.25
        // W accepted and 100 W wanted give sqrt(400) = 20.
        scale = std::sqrt(power / *accepted);
        n.scaled = true;
        n.acceptedPower = *accepted;
        n.portFiles = port.u + ", " + port.i;
    }

    DumpGridPlan plan;
    if (!planDumpGrid(main.dump.lines, options.resampleStep, plan, error)) {
        error = main.name + ": " + error;
        return false;
    }
    n.resampled = plan.resampled;
    n.step = plan.step;
    const int sets = int(!eName.empty()) + int(!hName.empty());
    // Both sets are counted together, because they exist at the same time. Testing before
    // dumpPoints gives a message with the size instead of an exception.
    const uint64_t bytes = uint64_t(plan.grid.pointTotal()) * sizeof(FieldPoint) * uint64_t(sets);
    if (!memoryFits(bytes)) {
        error = main.name + ": not enough memory for " + std::to_string(plan.grid.pointTotal()) +
                " points (" + byteCountText(bytes) + ")" +
                (plan.resampled ? "; a coarser resampling step needs less" : "");
        return false;
    }
    // dumpPoints can throw std::bad_alloc; at this point the store has not been touched.
    PointArray ep, hp;
    Extremes ee, he;
    if (!eName.empty())
        dumpPoints(e.dump, plan, scale, ep, ee);
    if (!hName.empty())
        dumpPoints(h.dump, plan, scale, hp, he);

    // The plan's grid has axes only, so the power and the kind of field are added to a copy that
    // both sets share.
    GridSpec grid = plan.grid;
    grid.power = power;
    // Kind 0 is E alone and 1 is H alone.
    grid.fieldKind = sets == 2 ? int32_t(FieldKind::EH) : eName.empty() ? 1 : 0;
    // Scaled through the port, the values are peak amplitudes at the input power (as NEC-2's).
    FieldMeta meta;
    meta.amplitude = n.scaled ? AmplitudeConvention::Peak : AmplitudeConvention::NotStated;
    meta.frequencyMHz = n.mhz;
    meta.valuesPower = power;
    meta.sourcePower = power;
    // The flag passed to installSet is true for the H set. The points are moved, so hp and ep must
    // not be used afterwards.
    if (!hName.empty())
        installSet(store, true, std::move(hp), grid, he, meta);
    if (!eName.empty())
        installSet(store, false, std::move(ep), grid, ee, meta);
    // The field of the file named first is the one shown, as a user who opens H.h5 expects.
    makeSetCurrent(store, eName.empty() || quantityOfDumpName(first) == DumpQuantity::H);
    store.power = power;
    // Like the store, the caller's notes change only on success.
    notes = std::move(n);
    return true;
}

std::string openEmsCaptionNote(const OpenEmsNotes& n) {
    std::string s;
    // The step is rounded to whole micrometres and shown in millimetres: 0.0099999 m becomes 10000
    // and prints as 10. With unscaled values the line reads "resampled to 10 mm, values as
    // dumped".
    if (n.resampled)
        s = "resampled to " + formatGeneral(std::round(n.step * 1e6) / 1e3) + " mm";
    if (!n.scaled) {
        if (!s.empty())
            s += ", ";
        s += "values as dumped";
    }
    return s;
}
