// When the collector runs next, and when the spare frames go back.
//
// A collection costs as much as the live data it marks, so running one each
// time a frame fills would make a growing heap quadratic. The data may grow
// by a share of what was live after the last collection before the next one
// runs: half of the first SHARE_KNEE bytes and a quarter of the rest. Since
// the share is never under a quarter of the live data, a collection marks at
// most four bytes per byte allocated since the one before: the work per
// allocated byte stays bounded. A large heap's peak stays within about one
// and a quarter times its live data, where half of all of it let a program
// holding 80 MB live peak near 120. A small heap gets MIN_ROOM at the least:
// the library's own data (some 2.4 MB) is marked by every collection, and
// MIN_ROOM is four series frames.
#pragma once

#include <algorithm>
#include <cstddef>

namespace zuv::collector::growth {

constexpr size_t MIN_ROOM = size_t{2} << 20;
// Start-up's data fills seven frames (3.5 MB): a first threshold above that
// runs no collection within start-up, whose data is nearly all live.
constexpr size_t FIRST_COLLECTION = size_t{4} << 20;
// Live data up to here gets half its size as room; past it, a quarter.
constexpr size_t SHARE_KNEE = size_t{8} << 20;

// What `live` bytes earn of growth before the next collection.
constexpr size_t share_of(size_t live) {
    return live <= SHARE_KNEE ? live / 2 : SHARE_KNEE / 2 + (live - SHARE_KNEE) / 4;
}

// What the heap may grow by before the next collection, for live bytes.
constexpr size_t room_for(size_t live) { return std::max(share_of(live), MIN_ROOM); }

// The heap size (frames in use) at which the next collection is due.
constexpr size_t next_collection(size_t in_use, size_t live) { return in_use + room_for(live); }

// Whether the data has grown enough since the last collection left `live`
// bytes for one to be due before the heap takes another frame: `used` the
// bytes the frames hold now. The frames in use count the free ends a
// collection leaves and the frames it emptied, so waiting for them to grow
// by a whole room took a frame more than the data needs. The live data's
// share still bounds the work per allocated byte; the floor here is half of
// MIN_ROOM (1 MB), since the data, not the frames, is measured: with frames
// of half a megabyte the heap of a small program stays within half a frame
// of its live data and that floor.
constexpr bool grown_q(size_t used, size_t live) {
    return used >= live + std::max(share_of(live), MIN_ROOM / 2);
}

// Whether a heap of `total` bytes stands well above what it needs: more than
// the live data and twice its room. After a few collections in a row above,
// the spares go back to the system down to live + room.
constexpr bool above_q(size_t total, size_t live) { return total > live + 2 * room_for(live); }

}  // namespace zuv::collector::growth
