#include "calcrequest.h"

#include "safefile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

CalcState& calcState() {
    static CalcState s;
    return s;
}

std::string requestPathBeside(const std::string& path) {
    return (std::filesystem::path(path).parent_path() / "temp.vrdt").string();
}

bool writeRequest(const std::string& path, const GridSpec& request, std::string& error) {
    std::string why;
    if (writeFileSafely(
            path, std::string_view(reinterpret_cast<const char*>(&request), sizeof request), why))
        return true;
    error = "Can not write " + why;
    return false;
}

bool readRequest(const std::string& path, GridSpec& request, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "Can not open " + path + ": " + std::strerror(errno);
        return false;
    }
    GridSpec g;
    const bool ok = std::fread(&g, sizeof g, 1, f) == 1 && std::fgetc(f) == EOF;
    std::fclose(f);
    if (!ok) {
        error = path + ": a request is exactly " + std::to_string(sizeof g) + " bytes";
        return false;
    }
    request = g;
    return true;
}

std::string makerSolverPath(const std::string& programDir, const char* envSolver) {
    if (envSolver && *envSolver)
        return envSolver;
    return (std::filesystem::path(programDir) / "VRSolver32.exe").string();
}

std::string solverFor(const std::string& model, const std::string& programDir) {
    std::string ext = std::filesystem::path(model).extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".nec") {
        const char* env = std::getenv("VIREO_DECK_SOLVER");
        if (env && *env)
            return env;
        return (std::filesystem::path(programDir) / "vireo-nec2c").string();
    }
    return makerSolverPath(programDir, std::getenv("VIREO_SOLVER"));
}

SolverCommand solverCommand(const std::string& program, const std::string& model,
                            const std::string& result) {
    return {program, {model, result}};
}

FileStamp stampOf(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    s.size = int64_t(st.st_size);
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

bool writtenBetween(const FileStamp& before, const FileStamp& after) {
    return after.exists && !(before == after);
}
