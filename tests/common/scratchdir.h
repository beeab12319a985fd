#pragma once
// Scratch folders of a test program: "vireo-KIND-NAME-PID" in the temporary folder, made
// fresh and removed when the program ends, so checkouts that run the same tests at the same
// time keep out of each other's way.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline std::filesystem::path scratchDir(const std::string& kind, const std::string& name) {
    struct Folders {
        std::vector<std::filesystem::path> made;
        ~Folders() {
            std::error_code ec;
            for (const auto& d : made)
                std::filesystem::remove_all(d, ec);
        }
    };
    static Folders folders;
    auto d = std::filesystem::temp_directory_path() /
             ("vireo-" + kind + "-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    folders.made.push_back(d);
    return d;
}
