/*
 * Loads a field file into a FieldStore and saves it as .vrd, reporting the first problem on the
 * way. The name and kind of OUT are checked before the input is loaded.
 */
#include "convertcmd.h"

#include "filename.h"
#include "loadfile.h"
#include "modeargs.h"
#include "textimport.h"
#include "vrdfile.h"

#include <filesystem>

std::string convertHelp() {
    return "          load IN (.vrd, .csv or a NEC report) and save it as the .vrd file OUT.vrd\n";
}

int runConvert(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    std::string error;
    if (!namesOnly("--convert", args, names, error))
        return failWith(error);
    if (names.size() != 2)
        return failWith("vireo --convert: expected IN and OUT.vrd (see vireo --help)");
    const std::string& in = names[0];
    const std::string& out = names[1];
    if (!equalsIgnoreCase(extensionOf(out), ".vrd"))
        return failWith("vireo --convert: OUT must end in .vrd, not \"" + out + "\"");
    std::error_code ec;
    if (std::filesystem::is_directory(out, ec))
        return failWith("vireo --convert: " + out + " is a folder");
    FieldStore store;
    if (!loadFieldFile(store, in, error))
        return failWith(error);
    // The status separates a failed save from a store that had no field to write.
    const SaveResult r = saveVrdFile(store, out);
    if (r.status == SaveStatus::Failed)
        return failWith(r.error);
    if (r.status == SaveStatus::NothingToSave)
        return failWith(in + ": no field data to save");
    // A warning ends the command like an error, so a script sees it in the exit status.
    if (!r.warning.empty())
        return failWith(r.warning);
    return 0;
}
