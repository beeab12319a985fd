#pragma once
// A file name's extension as the program understands it: the text of the last path component
// from its last ".", so ".vrd" and "/x/.vrd" have the extension ".vrd".

#include <string_view>

// The last path component ("" after a trailing "/").
inline std::string_view fileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// From the last "." of the file name, "." included; "" when it has none.
inline std::string_view extensionOf(std::string_view path) {
    const std::string_view name = fileNameOf(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}
