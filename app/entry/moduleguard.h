#pragma once
// The modules' entries as the program calls them. The program links a C++ runtime of its own
// (for its start-up) and a module uses the shared one that Qt uses, so an exception must not
// leave a module: it ends there as the program would end it.
#include "modeargs.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

template <class F> int guardedMode(F&& run) noexcept {
    try {
        return std::forward<F>(run)();
    } catch (const std::bad_alloc&) {
        return failWith("vireo: not enough memory");
    } catch (const std::exception& e) {
        return failWith(std::string("vireo: ") + e.what());
    } catch (...) {
        return failWith("vireo: an unknown error");
    }
}

template <class F> std::string guardedText(F&& text) noexcept {
    try {
        return std::forward<F>(text)();
    } catch (...) {
        return {};
    }
}
