/*
 * Compares one field of two files point by point and prints the figures as a line of JSON.
 * runCompare loads each file into a store of its own, settles on E or H for both and refuses grids
 * that differ; compareJson then turns the figures of compareStats into text. The grid check has to
 * come first, since compareJson uses one index for the points of both sets.
 */
#include "comparecmd.h"

#include "fieldcompare.h"
#include "infocmd.h"
#include "loadfile.h"
#include "modeargs.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>

std::string compareHelp() {
    return "          load A and B as File > Open would and print the difference of one field\n"
           "          (E unless --field h or A has only H) as JSON: the largest and the RMS\n"
           "          difference 20 log10(|A| / |B|) in dB, where the largest lies, and the\n"
           "          shares of points within 0.5, 1 and 3 dB; points with a zero on either side\n"
           "          are undefined and left out. The files must have the same grid.\n";
}

std::string compareJson(const std::string& fileA, const std::string& fileB, const FieldSet& a,
                        const FieldSet& b, bool isH) {
    // A peak field and an rms one are compared in rms values.
    const double fa = rmsFactor(a.meta.amplitude), fb = rmsFactor(b.meta.amplitude);
    // The factors go into the statistics and again into the two magnitudes printed below, so that
    // "a" and "b" match the dB figure beside them.
    const CompareStats s = compareStats(a.points.span(), b.points.span(), fa, fb);
    std::string at = "null";
    if (s.largestAt) {
        const FieldPoint& p = a.points[*s.largestAt];
        const FieldPoint& q = b.points[*s.largestAt];
        at = "{\"x\": " + jsonNumber(p.x) + ", \"y\": " + jsonNumber(p.y) +
             ", \"z\": " + jsonNumber(p.z) + ", \"a\": " + jsonNumber(p.magnitude * fa) +
             ", \"b\": " + jsonNumber(q.magnitude * fb) + "}";
    }
    // When no point has a largest difference, the figures in dB and the shares become null instead
    // of numbers that look like a perfect match or a bad one; the counts are still given.
    const bool any = s.largestAt.has_value();
    auto stat = [any](double v) { return any ? jsonNumber(v) : std::string("null"); };
    return "{\"a\": " + jsonString(fileA) + ", \"b\": " + jsonString(fileB) + ", \"field\": \"" +
           (isH ? "H" : "E") + "\", \"points\": " + std::to_string(s.points) +
           ", \"undefined\": " + std::to_string(s.undefined) +
           ", \"largest_db\": " + stat(s.largest) + ", \"largest_at\": " + at +
           ", \"rms_db\": " + stat(s.rms) + ", \"within_db\": {\"0.5\": " + stat(s.within05) +
           ", \"1\": " + stat(s.within1) + ", \"3\": " + stat(s.within3) + "}}";
}

int runCompare(const std::vector<std::string>& args) {
    auto fail = [](const std::string& m) { return failWith("vireo --compare: " + m); };
    ModeArguments parsed;
    std::string problem;
    if (!splitModeArguments(args, {"--field"}, {}, parsed, problem))
        return fail(problem + " (see vireo --help)");
    std::optional<bool> wantH;
    for (const auto& [name, value] : parsed.options) {
        std::string v = value;
        std::transform(v.begin(), v.end(), v.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (v != "e" && v != "h")
            return fail("--field expects e or h, not \"" + value + "\"");
        wantH = v == "h";
    }
    if (parsed.names.size() != 2)
        return fail(parsed.names.size() < 2 ? "expected A and B (see vireo --help)"
                                            : "unexpected argument " + parsed.names[2]);
    const std::string& fa = parsed.names[0];
    const std::string& fb = parsed.names[1];
    FieldStore a, b;
    std::string error;
    if (!loadFieldFile(a, fa, error) || !loadFieldFile(b, fb, error))
        return failWith(error);
    // Without --field A alone decides. If A has E and B only H, the loop below refuses B rather
    // than falling back to H.
    const bool h = wantH ? *wantH : !a.e.loaded;
    // The address tells which store belongs to the name, so this works even when A and B are the
    // same path.
    for (const auto* f : {&fa, &fb}) {
        const FieldStore& st = f == &fa ? a : b;
        if (!(h ? st.h.loaded : st.e.loaded))
            return failWith(*f + (h ? ": no H field in the file" : ": no E field in the file"));
    }
    const FieldSet& sa = h ? a.h : a.e;
    const FieldSet& sb = h ? b.h : b.e;
    const std::string mismatch = gridMismatch(sa.grid, sb.grid);
    if (!mismatch.empty())
        return failWith(fb + ": not on the grid of " + fa + " (" + mismatch + ")");
    std::cout << compareJson(fa, fb, sa, sb, h) << '\n';
    return 0;
}
