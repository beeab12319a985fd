#pragma once
// vireo --exposure FILE [FILE_H] --standard S --people P [--frequency MHZ] [--field e|h|eh]:
// the field against the reference levels of a standard, as JSON; exit status 0 when every
// point is within the levels, 2 when some point is over them, 1 on an error.

#include "exposure.h"
#include "fieldstore.h"

#include <optional>
#include <string>
#include <vector>

std::string exposureHelp();
int runExposure(const std::vector<std::string>& args);

// The choices of an assessment, as the options give them.
struct ExposureChoice {
    ExposureStandard standard = ExposureStandard::Icnirp2020;
    ExposurePeople people = ExposurePeople::Public;
    std::optional<double> mhz;            // none: from the report's frequency line
    std::optional<ExposureFields> fields; // none: every loaded set
};

// Reads --standard, --people, --frequency and --field from the options of a mode (other
// options are left alone). False with a message naming the bad value.
bool readExposureOptions(const std::vector<std::pair<std::string, std::string>>& options,
                         ExposureChoice& out, std::string& error);

// The E and H sets of FILE [FILE_H] and the frequency: loads them into `store` (the H file's H
// set, or its only set, as H), checks the grids, chooses the sets to assess and the frequency
// (the option, else the frequency line of a NEC report among the files). False with a message.
struct ExposureInput {
    FieldStore store;
    ExposureFields fields = ExposureFields::E;
    double mhz = 0;
    std::string frequencySource; // "option", "report" or "dump"
    ReferenceLevels levels;
};
bool loadExposureInput(const std::vector<std::string>& files, const ExposureChoice& choice,
                       ExposureInput& out, std::string& error);

// The rule of the sets assessed.
ExposureRule exposureRuleOf(const ExposureInput& in);
