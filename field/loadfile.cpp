/*
 * Opens a field file with the importer that the name's extension selects, without looking at the
 * content first. Antenna models are turned away before any importer runs; otherwise the importer's
 * own result and message go back to the caller.
 */
#include "loadfile.h"

#include "csvtable.h"
#include "filename.h"
#include "necreport.h"
#include "vrdfile.h"

#include <algorithm>
#include <cctype>
#include <new>

FileFormat formatForName(const std::string& name) {
    std::string ext(extensionOf(name));
    // The unsigned char parameter keeps tolower defined for bytes above 0x7F, which a plain char
    // may hold as negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".vrd")
        return FileFormat::Vrd;
    if (ext == ".csv")
        return FileFormat::Csv;
    if (ext == ".wzk")
        return FileFormat::Wzk;
    return FileFormat::NecReport;
}

std::string modelRefusal(const std::string& name) {
    std::string ext(extensionOf(name));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".wzk")
        return name + " is an antenna model, not a field file";
    if (ext == ".nec")
        return name + " is a NEC-2 deck (an antenna model), not a field file";
    return {};
}

bool loadFieldFile(FieldStore& store, const std::string& name, std::string& error) {
    // This has to precede the switch: formatForName() maps ".nec" to NecReport, so a deck would
    // otherwise be parsed as a report.
    if (std::string refusal = modelRefusal(name); !refusal.empty()) {
        error = std::move(refusal);
        return false;
    }
    try {
        switch (formatForName(name)) {
        case FileFormat::Vrd:
            return loadVrdFile(store, name, error);
        case FileFormat::Wzk:
            return false; // refused above
        case FileFormat::Csv:
            return importCsvFile(store, name, error);
        case FileFormat::NecReport:
            return importNecReport(store, name, error);
        }
    } catch (const std::bad_alloc&) {
        // The importers parse into new arrays and install only at the end: the store is as it was.
        error = name + ": not enough memory to load the file";
    }
    // Reached only after the catch, since each case returns.
    return false;
}
