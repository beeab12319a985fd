// Point arrays: small ones on the heap, big ones in a mapping of their own that asks for huge
// pages; both own their records through moves.
#include "pointarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

TEST(PointArray, SmallAndBigArraysHoldTheirRecordsThroughMoves) {
    for (const std::size_t n : {std::size_t(1), std::size_t(1000), std::size_t(400000)}) {
        PointArray a(n);
        ASSERT_EQ(a.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            a[i] = FieldPoint{.x = double(i), .magnitude = double(n - i)};
        const FieldPoint* at = a.data();
        // 400,000 records (32 MB) get their own mapping, on a 2 MB boundary.
        EXPECT_EQ(a.hugePages(), n == 400000) << n;
        if (a.hugePages()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % (2u << 20), 0u);
        }
        PointArray b(std::move(a));
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(a.data(), nullptr);
        EXPECT_EQ(b.data(), at);
        PointArray c(3);
        c = std::move(b);
        ASSERT_EQ(c.size(), n);
        EXPECT_EQ(c[n - 1].x, double(n - 1));
        EXPECT_EQ(c[0].magnitude, double(n));
        c = PointArray();
        EXPECT_TRUE(c.empty());
    }
    EXPECT_TRUE(PointArray(0).empty());
    EXPECT_THROW(PointArray(SIZE_MAX / 8), std::bad_alloc);
}

TEST(PointArray, ResizingKeepsTheRecordsOnTheHeapAndInAMapping) {
    PointArray a(1000);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = FieldPoint{.x = double(i)};
    // Heap to mapping, a bigger mapping (the pages move), a smaller one, back to the heap.
    for (const std::size_t n : {std::size_t(300000), std::size_t(700000), std::size_t(250000),
                                std::size_t(50), std::size_t(0)}) {
        const std::size_t kept = std::min(n, a.size());
        if (n > a.size()) {
            a.resize(n);
            for (std::size_t i = kept; i < n; ++i)
                a[i] = FieldPoint{.x = double(i)};
        } else {
            a.resize(n);
        }
        ASSERT_EQ(a.size(), n);
        EXPECT_EQ(a.hugePages(), n * sizeof(FieldPoint) >= (8u << 20)) << n;
        if (a.hugePages()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % (2u << 20), 0u) << n;
        }
        for (std::size_t i = 0; i < n; i += 997)
            ASSERT_EQ(a[i].x, double(i)) << n;
        if (n) {
            EXPECT_EQ(a[n - 1].x, double(n - 1)) << n;
        }
    }
    EXPECT_TRUE(a.empty());
}

} // namespace
