#include "antennafile.h"

#include "antdef.h"
#include "filename.h"
#include "textimport.h"

#include <memory>

std::vector<WireLine> wireLines(const AntennaGeometry& g) {
    std::vector<WireLine> out;
    out.reserve(g.segments.size());
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        const WireSegment& s = g.segments[i];
        out.push_back({s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, int(i) == g.feedSegment});
    }
    return out;
}

bool readAntennaWires(const std::string& path, std::vector<WireLine>& wires, std::string& error,
                      const std::string& nec2c) {
    AntennaGeometry g;
    if (equalsIgnoreCase(extensionOf(path), ".wzk")) {
        auto rec = std::make_unique<ANTDEF>();
        ModelGlobals globals;
        switch (openModel(path, *rec, globals, error)) {
        case ModelOpen::Missing:
            error = path + ": no such file";
            return false;
        case ModelOpen::Refused:
            return false;
        case ModelOpen::Opened:
            break;
        }
        g = modelGeometry(*rec);
    } else if (!deckGeometry(path, g, error, nec2c)) {
        return false;
    }
    if (g.segments.empty()) {
        error = path + ": no wire in the antenna";
        return false;
    }
    wires = wireLines(g);
    return true;
}
