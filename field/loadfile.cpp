#include "loadfile.h"

#include "csvtable.h"
#include "necreport.h"
#include "vrdfile.h"

#include <algorithm>
#include <filesystem>

FileFormat formatForName(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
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

bool loadFieldFile(FieldStore& store, const std::string& name, std::string& error) {
    switch (formatForName(name)) {
    case FileFormat::Vrd:
        return loadVrdFile(store, name, error);
    case FileFormat::Wzk:
        error = name + ": an antenna model file holds no field data";
        return false;
    case FileFormat::Csv:
        return importCsvFile(store, name, error);
    case FileFormat::NecReport:
        return importNecReport(store, name, error);
    }
    return false;
}
