#pragma once
// vireo --exposure FILE [FILE_H] --standard S --people P [--frequency MHZ] [--field e|h|eh]
// [--power W] [--duty D] [--amplitude peak|rms] [--far-field] [--body Z0,HEIGHT]
// [--source FILE[,FILE_H] MHZ [W [DUTY]]]...: the field against the reference levels of a
// standard, as JSON (the layout is described in the README); exit status 0 when every point is
// within the levels, 2 when some point is over them, 3 when nothing is over but the sets given
// are not enough by the standard's zone rules, 1 on an error.

#include "exposure.h"
#include "exposuresetup.h"
#include "fieldstore.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class StreamedValues;
class VrdPlanes;

std::string exposureHelp();
int runExposure(const std::vector<std::string>& args);

// The layout of the JSON report; a script can check it before it reads on.
inline constexpr int kExposureReportVersion = 2;

// The choices of an assessment, as the options give them.
struct ExposureChoice {
    ExposureStandard standard = ExposureStandard::Icnirp2020;
    ExposurePeople people = ExposurePeople::Public;
    std::optional<double> mhz;                     // none: the frequency the field carries
    std::optional<ExposureFields> fields;          // none: every loaded set
    ExposureSourceChoice source;                   // power, duty, amplitude convention
    bool farField = false;                         // the points lie in the far field
    std::optional<std::pair<double, double>> body; // z0, height
};

// Reads --standard, --people, --frequency, --field, --power, --duty, --amplitude, --far-field
// and --body from the options of a mode (other options are left alone). False with a message
// naming the bad value.
bool readExposureOptions(const std::vector<std::pair<std::string, std::string>>& options,
                         ExposureChoice& out, std::string& error);

// One source of an assessment: its sets, loaded into `store` (the H file's H set, or its only
// set, as H), the frequency, the levels there and the factors of its power and convention.
struct ExposureSourceInput {
    std::vector<std::string> files;
    FieldStore store;
    ExposureFields fields = ExposureFields::E;
    double mhz = 0;
    std::string frequencySource; // "option", "report", "file" or "dump"
    ReferenceLevels levels;
    std::optional<ReferenceLevels> local; // ICNIRP 2020 Table 7
    ExposureSourceChoice choice;
    ExposureScale eScale, hScale;
    ExposureZone zone;
    // Loaded with `stream`: each .vrd file of `files` opened (its header checked), not read; the
    // store's sets from it hold their grid and meta but no points, and their records are read
    // and checked a plane at a time as the values are asked for (streamedQuotient). Null for a
    // file that was loaded.
    std::vector<std::shared_ptr<VrdPlanes>> planes;
    std::size_t eFile = 0, hFile = 0; // the file of each set, an index of `files`
};
struct ExposureInput {
    std::vector<ExposureSourceInput> sources; // the first places the points
};

// Loads one source and checks it (grids, the files' contents, the records, the frequency and
// the power). `grid`: the grid the source must lie on (none for the first). False with a
// message naming the file.
bool loadExposureSource(const std::vector<std::string>& files, const ExposureChoice& choice,
                        const std::optional<double>& mhz, const ExposureSourceChoice& power,
                        const GridSpec* grid, ExposureSourceInput& out, std::string& error,
                        bool stream = false);
// The first source from FILE [FILE_H] and the choice.
bool loadExposureInput(const std::vector<std::string>& files, const ExposureChoice& choice,
                       ExposureInput& out, std::string& error, bool stream = false);

// "--source FILE[,FILE_H] MHZ [W [DUTY]]": another transmitter on the same grid. The one
// option with more than one value, so it is taken out of the arguments before the rest are
// split; false with a message on a malformed one.
struct ExposureSourceArgs {
    std::vector<std::string> files;
    double mhz = 0;
    ExposureSourceChoice choice;
};
bool takeExposureSources(std::vector<std::string>& args, std::vector<ExposureSourceArgs>& out,
                         std::string& error);
// Loads each of them onto the grid of the first source of `in` (or makes the first one).
bool addExposureSources(const std::vector<ExposureSourceArgs>& extra, const ExposureChoice& choice,
                        ExposureInput& in, std::string& error, bool stream = false);

// The grid of the points, the set that carries it.
const FieldSet& exposureGridSet(const ExposureSourceInput& first);
// The rule of every source's sets assessed, against the whole-body levels or (`local`) the
// local ones.
ExposureRule exposureRuleOf(const ExposureInput& in, bool local = false);
// The quotients of exposureRuleOf, with the sets of files opened by a streaming load read from
// them as they are asked for (and checked as they are read).
std::unique_ptr<StreamedValues> streamedQuotient(const ExposureInput& in);
