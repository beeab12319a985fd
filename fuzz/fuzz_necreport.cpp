// The NEC report import (any name that is not .vrd, .csv or .wzk). The file read through a
// window of a few bytes loads as through the default window, and a row that the fixed columns
// read gives the bits that its fields give.
#include "fuzz_text.inc"
#include "necreport.h"
#include "textimport.h"

#include <cstring>

namespace {

bool sameBits(const FieldPoint& a, const FieldPoint& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameSet(const FieldSet& a, const FieldSet& b) {
    const GridSpec &g = a.grid, &h = b.grid;
    const bool sameGrid = g.fieldKind == h.fieldKind && g.power == h.power &&
                          g.xStart == h.xStart && g.xStop == h.xStop && g.nx == h.nx &&
                          g.yStart == h.yStart && g.yStop == h.yStop && g.ny == h.ny &&
                          g.zStart == h.zStart && g.zStop == h.zStop && g.nz == h.nz;
    return a.loaded == b.loaded && sameGrid && a.max == b.max && a.min == b.min &&
           a.points.size() == b.points.size() &&
           (a.points.empty() || std::memcmp(a.points.data(), b.points.data(),
                                            a.points.size() * sizeof(FieldPoint)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzTextImport(data, size, ".out");

    const std::string path = inputFile(data, size, ".out");
    FieldStore whole, windowed;
    std::string wholeError, windowedError;
    const bool ok = loadFieldFile(whole, path, wholeError);
    setTextWindow(1 + size % 13);
    const bool windowedOk = loadFieldFile(windowed, path, windowedError);
    setTextWindow(0);
    FUZZ_CHECK(ok == windowedOk && wholeError == windowedError, windowedError);
    FUZZ_CHECK(sameSet(whole.e, windowed.e) && sameSet(whole.h, windowed.h) &&
                   whole.power == windowed.power,
               "the load through a small window differs");

    // The same text with a blank after every row that the fixed columns read sends those rows
    // to the general parser: the load must not change (the fixed path's reuse of the row
    // before, its cache of X values).
    {
        std::string padded;
        LineReader rows(std::string_view(reinterpret_cast<const char*>(data), size));
        std::string_view row;
        FieldPoint p{};
        bool any = false;
        while (rows.next(row)) {
            padded.append(row);
            if (parseFixedReportRow(row, 1, p)) {
                padded += ' ';
                any = true;
            }
            padded += '\n';
        }
        if (any) {
            const std::string paddedPath = inputFile(
                reinterpret_cast<const uint8_t*>(padded.data()), padded.size(), ".padded.out");
            FieldStore general;
            std::string generalError;
            const bool generalOk = loadFieldFile(general, paddedPath, generalError);
            FUZZ_CHECK(ok == generalOk, wholeError + " / " + generalError);
            if (ok && generalOk)
                FUZZ_CHECK(sameSet(whole.e, general.e) && sameSet(whole.h, general.h),
                           "the rows read by their columns differ from the same rows read by "
                           "their fields");
        }
    }

    LineReader lines(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string_view line;
    for (int i = 0; i < 64 && lines.next(line); ++i) {
        FieldPoint byColumns{}, byFields{};
        if (parseFixedReportRow(line, 0.75, byColumns))
            FUZZ_CHECK(parseReportRow(line, 0.75, byFields) && sameBits(byColumns, byFields),
                       std::string(line));
    }
    return 0;
}
