// Point arrays: small ones on the heap, big ones in a mapping of their own that asks for huge
// pages; both own their records through moves.
#include "pointarray.h"

#include <gtest/gtest.h>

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

} // namespace
