/*
 * Chooses a loader from the file name's extension alone and hands it the store and the error text.
 * A load clears the caller's info first, then turns away a misplaced second file, then antenna
 * models, and only after that dispatches. The short overload takes the same path with no second
 * file and no info.
 */
#include "loadfile.h"

#include "csvtable.h"
#include "filename.h"
#include "necreport.h"
#include "openemsload.h"
#include "vrdfile.h"

#include <algorithm>
#include <cctype>
#include <new>

FileFormat formatForName(const std::string& name) {
    std::string ext(extensionOf(name));
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".vrd")
        return FileFormat::Vrd;
    if (ext == ".csv")
        return FileFormat::Csv;
    if (ext == ".wzk")
        return FileFormat::Wzk;
    if (ext == ".h5" || ext == ".hdf5")
        return FileFormat::OpenEms;
    // "run.out", a name without an extension and even "run.nec" all end here, so a deck has to be
    // caught by modelRefusal() before dispatch.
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
    return loadFieldFile(store, name, {}, error, nullptr);
}

bool loadFieldFile(FieldStore& store, const std::string& name, const std::string& second,
                   std::string& error, FieldFileInfo* info) {
    // Cleared before the first possible failure, so a reused struct keeps nothing from an earlier
    // load.
    if (info)
        *info = {};
    if (!second.empty() && formatForName(name) != FileFormat::OpenEms) {
        error = second + ": only openEMS dumps open as two files of one field";
        return false;
    }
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
        case FileFormat::OpenEms: {
            OpenEmsNotes notes;
            if (!loadOpenEmsDumps(store, name, second, openEmsOptions(), notes, error))
                return false;
            // Filled only after success; the other formats leave the info empty.
            if (info) {
                info->mhz = notes.mhz;
                info->amplitudes = notes.scaled ? "peak" : "as dumped";
                info->note = openEmsCaptionNote(notes);
            }
            return true;
        }
        }
    } catch (const std::bad_alloc&) {
        // The importers parse into new arrays and install only at the end: the store is as it was.
        error = name + ": not enough memory to load the file";
    }
    // Reached after the catch, since each case above returns.
    return false;
}
