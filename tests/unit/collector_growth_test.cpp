// The collector's pace: how far the heap may grow between two collections,
// and when it stands far enough above its live data to give spares back.

#include <gtest/gtest.h>

#include <cstddef>

#include "runtime/collector_growth.h"

namespace zuv {
namespace {

namespace growth = collector::growth;

constexpr size_t MiB = size_t{1} << 20;

TEST(CollectorGrowth, NextCollectionByLiveData) {
    struct row {
        size_t in_use, live, next;
    };
    // A small heap grows by the floor; past twice the floor, by half the
    // live data, so a heap that keeps more grows in proportion.
    const row rows[] = {
        {0, 0, 2 * MiB},
        {5 * MiB, 1, 7 * MiB},
        {5 * MiB, 2 * MiB + 512 * 1024, 7 * MiB},  // the library alone
        {6 * MiB, 4 * MiB, 8 * MiB},  // half the live data is the floor
        {6 * MiB, 4 * MiB + 2, 8 * MiB + 1},  // one byte over it
        // Past 8 MiB live, a quarter of what lies beyond: 4 + 7 / 4 MiB.
        {20 * MiB, 15 * MiB, 25 * MiB + 768 * 1024},
        {1500 * MiB, 1024 * MiB, 1758 * MiB},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "in use " << r.in_use << ", live " << r.live);
        EXPECT_EQ(growth::next_collection(r.in_use, r.live), r.next);
        // The threshold always lies ahead of the heap as it is: otherwise
        // every allocation that finds no room would collect.
        EXPECT_GT(growth::next_collection(r.in_use, r.live), r.in_use);
    }
}

TEST(CollectorGrowth, ShareOfLiveData) {
    struct row {
        size_t live, share;
    };
    // Half of the first 8 MiB, a quarter of the rest: a large heap peaks
    // nearer its live data than half again.
    const row rows[] = {
        {0, 0},
        {3, 1},
        {8 * MiB - 2, 4 * MiB - 1},
        {8 * MiB, 4 * MiB},  // the knee
        {8 * MiB + 4, 4 * MiB + 1},
        {12 * MiB, 5 * MiB},
        {80 * MiB, 22 * MiB},
        {1024 * MiB, 258 * MiB},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "live " << r.live);
        EXPECT_EQ(growth::share_of(r.live), r.share);
    }
}

TEST(CollectorGrowth, ShareKeepsTheWorkPerAllocatedByteBounded) {
    // A collection marks the live data: while the room is at least a
    // quarter of it, the marking per byte allocated between two collections
    // stays under four bytes at any size. A room that shrank as the live
    // data grew would let a larger heap collect more often than a smaller.
    size_t before = 0;
    for (size_t live = 0; live <= (size_t{64} << 30); live += live / 7 + 4099) {
        SCOPED_TRACE(testing::Message() << "live " << live);
        ASSERT_GE(growth::share_of(live), live / 4);
        ASSERT_LE(growth::share_of(live), live / 2);
        ASSERT_GE(growth::share_of(live), before);
        before = growth::share_of(live);
    }
}

TEST(CollectorGrowth, DueOnceTheDataGrewByItsShareOfWhatWasLive) {
    struct row {
        size_t used, live;
        bool due;
    };
    // The data, not the frames, is measured: a small heap is due when its
    // data grew by half a frame or half its live data, whichever is more,
    // whatever room its frames still have.
    const row rows[] = {
        {1 * MiB - 1, 0, false},
        {1 * MiB, 0, true},
        {3 * MiB - 1, 2 * MiB, false},  // the floor: half a frame
        {3 * MiB, 2 * MiB, true},
        {2 * MiB + 512 * 1024 + 1280 * 1024 - 1, 2 * MiB + 512 * 1024, false},  // the library
        {2 * MiB + 512 * 1024 + 1280 * 1024, 2 * MiB + 512 * 1024, true},
        {14 * MiB + 512 * 1024 - 1, 10 * MiB, false},  // 4 + 2 / 4 MiB
        {14 * MiB + 512 * 1024, 10 * MiB, true},
        {10 * MiB, 10 * MiB, false},  // nothing made since
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "used " << r.used << ", live " << r.live);
        EXPECT_EQ(growth::grown_q(r.used, r.live), r.due);
    }
}

TEST(CollectorGrowth, SparesGoBackOnlyWellAboveTheLiveData) {
    struct row {
        size_t total, live;
        bool above;
    };
    const row rows[] = {
        {4 * MiB, 0, false},  // within twice the floor
        {4 * MiB + 1, 0, true},
        {7 * MiB, 3 * MiB, false},  // live + 2 * 2 MiB
        {7 * MiB + 1, 3 * MiB, true},
        {19 * MiB, 10 * MiB, false},  // live + 2 * 4.5 MiB
        {19 * MiB + 1, 10 * MiB, true},
        {100 * MiB, 90 * MiB, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "total " << r.total << ", live " << r.live);
        EXPECT_EQ(growth::above_q(r.total, r.live), r.above);
    }
}

}  // namespace
}  // namespace zuv
