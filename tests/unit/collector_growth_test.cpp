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
        {20 * MiB, 15 * MiB, 27 * MiB + 512 * 1024},
        {1500 * MiB, 1024 * MiB, 2012 * MiB},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "in use " << r.in_use << ", live " << r.live);
        EXPECT_EQ(growth::next_collection(r.in_use, r.live), r.next);
        // The threshold always lies ahead of the heap as it is: otherwise
        // every allocation that finds no room would collect.
        EXPECT_GT(growth::next_collection(r.in_use, r.live), r.in_use);
    }
}

TEST(CollectorGrowth, DueOnceTheDataGrewByHalfOfWhatWasLive) {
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
        {15 * MiB - 1, 10 * MiB, false},
        {15 * MiB, 10 * MiB, true},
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
        {20 * MiB, 10 * MiB, false},  // live + 2 * 5 MiB
        {20 * MiB + 1, 10 * MiB, true},
        {100 * MiB, 90 * MiB, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "total " << r.total << ", live " << r.live);
        EXPECT_EQ(growth::above_q(r.total, r.live), r.above);
    }
}

}  // namespace
}  // namespace zuv
