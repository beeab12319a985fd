/*
 * Runs the calculation tests under one quiet VireoApplication, made before GoogleTest starts.
 */
#include "application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    VireoApplication app(argc, argv);
    app.quiet = true;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
