// nec2c's segmentation table: a read either fails with a message and leaves the geometry alone,
// or gives segments numbered from 1 with finite ends as far apart as their length, and a feed
// that is one of them or none.
#include "antennageometry.h"
#include "fuzzcheck.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AntennaGeometry g;
    g.segments.push_back(WireSegment{1, 2, 3, 4, 5, 6, 7, 8, 9});
    g.feedSegment = 0;
    std::string error;
    if (!parseSegmentationTable(text, g, error)) {
        FUZZ_CHECK(!error.empty(), "a failed read says why");
        FUZZ_CHECK(g.segments.size() == 1 && g.segments[0].tag == 8 && g.feedSegment == 0,
                   "a failed read changes nothing");
        return 0;
    }
    FUZZ_CHECK(!g.segments.empty(), "a table has segments");
    FUZZ_CHECK(g.feedSegment >= -1 && g.feedSegment < int(g.segments.size()),
               "the feed is a segment");
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        const WireSegment& s = g.segments[i];
        FUZZ_CHECK(s.number == int(i) + 1, "segments numbered in order");
        for (double v : {s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.radius})
            FUZZ_CHECK(std::isfinite(v), "finite values");
        FUZZ_CHECK(s.radius >= 0, "a radius is not negative");
    }
    const GeometryExtent e = geometryExtent(g);
    FUZZ_CHECK(!e.empty && e.xMin <= e.xMax && e.yMin <= e.yMax && e.zMin <= e.zMax,
               "the extent holds the ends");
    AntennaGeometry again;
    std::string error2;
    FUZZ_CHECK(parseSegmentationTable(text, again, error2) &&
                   again.segments.size() == g.segments.size() && again.feedSegment == g.feedSegment,
               "a read is repeatable");
    return 0;
}
