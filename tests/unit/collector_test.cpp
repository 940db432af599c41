// The collector: what survives, where it ends up, what is given back.

#include <cstring>
#include <functional>
#include <vector>

#include "datatypes/context.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/externals.h"
#include "runtime/hashtable.h"
#include "runtime/lowrt.h"
#include "runtime/ownership.h"
#include "runtime/stack.h"
#include "runtime/words.h"
#include "runtime_fixture.h"

namespace zuv {
namespace {

// A node is alive when its node-table slot still holds a live entry; the tests read this after a
// collection to see what was reclaimed.
bool alive(node_t node) { return alloc::live_slot_q(alloc::node_table[node]); }
// The bytes a buffer takes in its frame: header overhead plus capacity. The next buffer in the
// same frame starts exactly span bytes after this one.
size_t span(node_t node) {
    return alloc::BUFFER_OVERHEAD + static_cast<size_t>(alloc::buffer(node)->size);
}
// Address of the buffer's header, used to check where compaction put it.
uint8_t* at(node_t node) { return reinterpret_cast<uint8_t*>(alloc::buffer(node)); }
// True when the buffer's header lies between the frame's allocation area and its end, meaning the
// collection placed the buffer in that frame.
bool inside(series_frame_t* f, node_t node) { return at(node) >= f->area() && at(node) < f->end; }

// Fills the whole capacity, which can be larger than count, but sets the tail to count. all_bytes
// can then tell whether the contents survived a move or a trim.
node_t bytes_filled(int32_t count, uint8_t byte) {
    node_t n = alloc::alloc_bytes(count);
    series_buffer_t* s = alloc::buffer(n);
    std::memset(s->data(), byte, static_cast<size_t>(s->size));
    s->tail = count;
    return n;
}

// Only the bytes below the tail are checked, so bytes cut away by a trim never make it fail.
bool all_bytes(node_t node, uint8_t byte) {
    series_buffer_t* s = alloc::buffer(node);
    for (int32_t i = 0; i < s->tail; i++)
        if (s->data()[i] != byte) return false;
    return true;
}

// A block cell that carries its series node in the second data word, which is where the collector
// follows a block.
cell_t block_of(node_t node) { return cell_t{TYPE_block, 0, node, 0}; }

class Collector : public testing::Runtime {
protected:
    // Saves both collector switches so that TearDown can put them back for the tests that run
    // later.
    void SetUp() override {
        testing::Runtime::SetUp();
        saved_active_ = collector::active;
        saved_period_ = collector::stress_period;
        // The tests place buffers by hand: no collection may run in between.
        collector::stress_period = 0;
        collector::active = true;
    }
    // The countdown is reset to the restored period, so the next test starts a full stress period
    // and not one this test left partly counted.
    void TearDown() override {
        collector::active = saved_active_;
        collector::stress_period = saved_period_;
        collector::stress_countdown = saved_period_;
    }

private:
    bool saved_active_ = false;
    uint32_t saved_period_ = 0;
};

// Runs a test on series frames of its own: the runtime's frames are set
// aside (their buffers stay marked by the collections in between, so the
// marks are cleared on the way back) and the test's frames are returned.
class IsolatedFrames : public Collector {
protected:
    // The collection runs while the runtime's frames are still listed, so their garbage is gone
    // before they are set aside. Emptying the frame and spare lists then makes every allocation in
    // the test open frames of its own.
    void SetUp() override {
        Collector::SetUp();
        collector::do_cycle();
        head_ = alloc::memory.s_head;
        tail_ = alloc::memory.s_tail;
        active_ = alloc::memory.s_active;
        spare_ = alloc::memory.s_spare;
        spare_bytes_ = alloc::memory.spare_bytes;
        alloc::memory.s_head = alloc::memory.s_tail = alloc::memory.s_active = nullptr;
        alloc::memory.s_spare = nullptr;
        alloc::memory.spare_bytes = 0;
    }
    void TearDown() override {
        // The test's frames and nodes go first. release_spares(0) then returns the spares made
        // during the test, and it runs before the runtime's spare list is put back, so those
        // spares are not released with them.
        drop_frames();
        alloc::release_spares(0);
        alloc::memory.s_spare = spare_;
        alloc::memory.spare_bytes = spare_bytes_;
        alloc::memory.s_head = head_;
        alloc::memory.s_tail = tail_;
        alloc::memory.s_active = active_;
        // Walks every buffer of each restored frame from its area up to its heap, stepping by
        // span, and clears the marks the test's collections set on the runtime's buffers.
        for (series_frame_t* f = head_; f; f = f->next)
            for (uint8_t* p = f->area(); p < f->heap;) {
                auto* s = reinterpret_cast<series_buffer_t*>(p);
                s->flags &= ~series_flag::MARK;
                p += alloc::BUFFER_OVERHEAD + static_cast<size_t>(s->size);
            }
        Collector::TearDown();
    }

    // Gives back the test's frames and the nodes of what is left in them.
    static void drop_frames() {
        while (series_frame_t* f = alloc::memory.s_head) {
            for (uint8_t* p = f->area(); p < f->heap;) {
                auto* s = reinterpret_cast<series_buffer_t*>(p);
                // Frees a node only when its slot still points at this very buffer. A dead or
                // superseded buffer can still carry the number of a node that now belongs to a
                // buffer elsewhere.
                if (s->node && alloc::node_table[s->node] == reinterpret_cast<uintptr_t>(s))
                    alloc::free_node(alloc::frame_of(s->node), s->node);
                p += alloc::BUFFER_OVERHEAD + static_cast<size_t>(s->size);
            }
            // The outer loop reads the list head again on every pass, so it ends once freeing has
            // emptied the list.
            alloc::free_series_frame(f);
        }
    }

    // New frames, in list (address) order.
    std::vector<series_frame_t*> frames(int count) {
        // The result is read back from the whole frame list, so it holds every listed frame. Tests
        // call this when the list is empty, either at the start or after drop_frames, so it then
        // holds just the new frames.
        for (int i = 0; i < count; i++) alloc::new_series_frame();
        std::vector<series_frame_t*> list;
        for (series_frame_t* f = alloc::memory.s_head; f; f = f->next) list.push_back(f);
        return list;
    }
    // Makes the frame the active one, so the next allocations are placed at that frame's heap.
    static void fill_into(series_frame_t* f) { alloc::memory.s_active = f; }
    static bool listed(const series_frame_t* frame) {
        for (series_frame_t* f = alloc::memory.s_head; f; f = f->next)
            if (f == frame) return true;
        return false;
    }

private:
    series_frame_t* head_ = nullptr;
    series_frame_t* tail_ = nullptr;
    series_frame_t* active_ = nullptr;
    series_frame_t* spare_ = nullptr;
    size_t spare_bytes_ = 0;
};

TEST_F(IsolatedFrames, LiveBuffersAroundADeadOneEndUpAdjacent) {
    series_frame_t* f = frames(1)[0];
    fill_into(f);
    collector::stress_period = 0xFFFFFFFFu;  // poisons, never ticks
    collector::stress_countdown = 0xFFFFFFFFu;
    node_t first = bytes_filled(100, 'a');
    node_t dead = bytes_filled(200, 'b');
    node_t second = bytes_filled(50, 'c');
    // Head and tail are set away from their fresh values, so the checks after the move show they
    // were copied and not reset.
    alloc::buffer(second)->head = 3;
    alloc::buffer(second)->tail = 40;
    // The heap before the collection marks the end of the stretch that must read as POISON
    // afterwards.
    uint8_t* old_heap = f->heap;
    // Only the outer two buffers are roots; nothing holds the 200-byte buffer between them.
    collector::root_node keep_first(first), keep_second(second);

    collector::do_cycle();

    EXPECT_FALSE(alive(dead));
    // first had nothing dead before it and stays at the start of the area; second slides down onto
    // the dead buffer's space.
    EXPECT_EQ(at(first), f->area());
    EXPECT_EQ(at(second), at(first) + span(first));
    EXPECT_EQ(alloc::buffer(second)->node, second);
    EXPECT_EQ(alloc::buffer(second)->head, 3);
    EXPECT_EQ(alloc::buffer(second)->tail, 40);
    EXPECT_TRUE(all_bytes(first, 'a'));
    EXPECT_TRUE(all_bytes(second, 'c'));
    EXPECT_EQ(alloc::buffer(second)->flags & series_flag::MARK, 0u);
    EXPECT_EQ(f->heap, at(second) + span(second));
    // The bytes from the new heap up to the old one held the dead buffer and second's old place.
    // Under this stress setting every one of them must read as POISON.
    for (uint8_t* p = f->heap; p < old_heap; p++) ASSERT_EQ(*p, collector::POISON);
}

// A trimmed buffer ahead of another leaves a dead buffer between them that
// the frame walk must step over and the collection must close up.
TEST_F(IsolatedFrames, TrimmedBufferLeavesADeadGapTheCollectionCloses) {
    series_frame_t* f = frames(1)[0];
    fill_into(f);
    collector::stress_period = 0xFFFFFFFFu;  // poisons, never ticks
    collector::stress_countdown = 0xFFFFFFFFu;
    node_t first = bytes_filled(400, 'a');
    // With a tail of 40 the buffer keeps 48 bytes, since the expectations round the kept size up
    // to a multiple of 16. The trim therefore cuts 400 - 48 = 352 bytes.
    alloc::buffer(first)->tail = 40;
    node_t second = bytes_filled(50, 'c');
    uint8_t* second_before = at(second);
    // second is not the last buffer in the frame any more, so the trimmed bytes become a dead
    // buffer between the two live ones.
    collector::root_node keep_first(first), keep_second(second);

    EXPECT_EQ(alloc::trim_series(alloc::buffer(first)), 400 - 48);
    EXPECT_EQ(alloc::buffer(first)->size, 48);
    EXPECT_EQ(at(second), second_before);  // nothing moves until a collection
    collector::do_cycle();

    EXPECT_EQ(at(first), f->area());
    // After the collection the gap is closed: second follows first's new, shorter span directly.
    EXPECT_EQ(at(second), at(first) + span(first));
    EXPECT_TRUE(all_bytes(first, 'a'));
    EXPECT_TRUE(all_bytes(second, 'c'));
    // Trimming and moving keep the tail as it was set.
    EXPECT_EQ(alloc::buffer(first)->tail, 40);
    EXPECT_EQ(f->heap, at(second) + span(second));
}

// The last buffer taken gives its end back to the frame at once.
TEST_F(IsolatedFrames, TrimmingTheLastBufferGivesTheFrameItsEndBack) {
    series_frame_t* f = frames(1)[0];
    fill_into(f);
    node_t only = bytes_filled(1000, 'z');
    // A tail of 17 rounds up to 32 kept bytes. From a capacity of 1008, which is 1000 rounded up,
    // 1008 - 32 = 976 bytes are cut.
    alloc::buffer(only)->tail = 17;
    EXPECT_EQ(alloc::trim_series(alloc::buffer(only)), 1008 - 32);
    // only is the last buffer in the frame, so the cut goes straight back to the frame's heap and
    // no dead buffer is left behind.
    EXPECT_EQ(f->heap, at(only) + span(only));
    EXPECT_EQ(alloc::buffer(only)->size, 32);
    // A new buffer lands right after the trimmed one, on the bytes that were just given back.
    node_t next = bytes_filled(16, 'y');
    EXPECT_EQ(at(next), at(only) + span(only));
    EXPECT_TRUE(all_bytes(only, 'z'));
}

// The last buffer needs no dead header behind it: a cut of 16 bytes, too
// small for one elsewhere, goes back to the frame too.
TEST_F(IsolatedFrames, TheLastBufferGivesBackCutsTooSmallForADeadHeader) {
    series_frame_t* f = frames(1)[0];
    fill_into(f);
    struct {
        int32_t bytes, tail, cut;
    } cases[] = {
        {32, 3, 16},  // rejoin's "ab1" in room for 26 characters
        {32, 16, 16}, {48, 17, 16}, {32, 17, 0}, {16, 0, 0},
    };
    // Worked cases: 32 bytes with a tail of 3 or 16 keep 16 and cut 16, and 48 bytes with a tail
    // of 17 keep 32 and cut 16. At 32 bytes with a tail of 17, or 16 bytes with a tail of 0,
    // nothing is cut.
    for (const auto& c : cases) {
        // Each case's buffer is the newest one, so it is last in the frame when trimmed. The
        // 16-byte buffer taken after it then becomes the last one for the next case.
        node_t last = bytes_filled(c.bytes, 'q');
        alloc::buffer(last)->tail = c.tail;
        int32_t size = alloc::buffer(last)->size;
        SCOPED_TRACE(::testing::Message() << c.bytes << " bytes, tail " << c.tail);
        EXPECT_EQ(alloc::trim_series(alloc::buffer(last)), c.cut);
        EXPECT_EQ(alloc::buffer(last)->size, size - c.cut);
        EXPECT_EQ(f->heap, at(last) + span(last));
        EXPECT_TRUE(all_bytes(last, 'q'));
        node_t next = bytes_filled(16, 'y');
        EXPECT_EQ(at(next), at(last) + span(last));
        EXPECT_TRUE(all_bytes(last, 'q'));
    }
}

// What keeps its buffer whole: a cut too small for a dead buffer's header,
// a head in the middle (room on both sides is the point), a fixed buffer.
TEST_F(IsolatedFrames, TrimLeavesSmallCutsMiddleHeadsAndFixedBuffers) {
    frames(1);
    fill_into(alloc::memory.s_head);
    struct {
        const char* what;
        node_t node;
        int32_t tail;
    } cases[] = {
        {"16 bytes spare", bytes_filled(64, 'a'), 48},
        {"empty, 16 bytes", bytes_filled(16, 'b'), 0},
        {"middle head", alloc::alloc_series(256, 1, -1), 0},
        {"fixed", alloc::alloc_fixed_series(256, 1, 0), 0},
    };
    // All four buffers are allocated before any trim, so all but the fixed one have a later buffer
    // after them. For those, any cut would have to become a dead buffer.
    for (auto& c : cases) {
        series_buffer_t* s = alloc::buffer(c.node);
        if (c.tail > 0) s->tail = c.tail;
        int32_t size = s->size;
        EXPECT_EQ(alloc::trim_series(s), 0) << c.what;
        EXPECT_EQ(alloc::buffer(c.node)->size, size) << c.what;
    }
    // The fixed buffer and its node are given back by hand at the end.
    lowrt::release(alloc::buffer(cases[3].node));
    alloc::free_node(alloc::frame_of(cases[3].node), cases[3].node);
}

TEST_F(IsolatedFrames, EmptiedMiddleFrameIsKeptForReuseAndTheLastKeptInPlace) {
    std::vector<series_frame_t*> list = frames(3);
    fill_into(list[0]);
    // Only the first frame holds a rooted buffer; the 64-byte buffers in the second and third
    // frames have no roots.
    node_t kept = bytes_filled(64, 'k');
    fill_into(list[1]);
    bytes_filled(64, 'x');
    fill_into(list[2]);
    bytes_filled(64, 'y');
    collector::root_node keep(kept);
    // Memory taken from the system before the collection, used to show that an emptied frame is
    // not given back.
    size_t total = alloc::memory.total;

    collector::do_cycle();

    EXPECT_TRUE(listed(list[0]));
    // The emptied middle frame leaves the list. The emptied last frame stays listed, with its heap
    // reset to its area, and remains the tail.
    EXPECT_FALSE(listed(list[1]));
    EXPECT_TRUE(listed(list[2]));
    EXPECT_EQ(list[2]->heap, list[2]->area());
    EXPECT_EQ(alloc::memory.s_tail, list[2]);
    EXPECT_TRUE(all_bytes(kept, 'k'));
    // The emptied frame is a spare: still taken from the system, and the
    // next frame needed, without a new mapping.
    EXPECT_EQ(alloc::memory.s_spare, list[1]);
    EXPECT_EQ(alloc::memory.total, total);
    // in_use counts everything in total except the spare frame.
    EXPECT_EQ(alloc::in_use(), total - list[1]->size);
    // The next frame asked for is the spare itself, linked back in with an empty heap, and total
    // does not change.
    alloc::new_series_frame();
    EXPECT_TRUE(listed(list[1]));
    EXPECT_EQ(alloc::memory.s_spare, nullptr);
    EXPECT_EQ(alloc::memory.total, total);
    EXPECT_EQ(list[1]->heap, list[1]->area());
}

TEST_F(IsolatedFrames, SparesGoBackToTheSystemDownToTheLimit) {
    std::vector<series_frame_t*> list = frames(4);
    fill_into(list[0]);
    node_t kept = bytes_filled(64, 'k');
    for (int i = 1; i < 4; i++) {
        fill_into(list[i]);
        bytes_filled(64, 'x');
    }
    collector::root_node keep(kept);
    // The second and third frames are emptied and become spares. The fourth, being last, stays
    // listed, as in the test above.
    collector::do_cycle();
    ASSERT_EQ(alloc::memory.spare_bytes, list[1]->size + list[2]->size);
    size_t total = alloc::memory.total;

    // The limit is one byte below total, so giving back a single frame reaches it. The expectation
    // shows that list[2] goes and list[1] remains a spare.
    alloc::release_spares(total - 1);  // one frame is enough to get below
    EXPECT_EQ(alloc::memory.spare_bytes, list[1]->size);
    EXPECT_LT(alloc::memory.total, total);
    // A limit of 0 empties the spare list completely.
    alloc::release_spares(0);
    EXPECT_EQ(alloc::memory.s_spare, nullptr);
    EXPECT_EQ(alloc::memory.spare_bytes, 0u);
    EXPECT_TRUE(all_bytes(kept, 'k'));
}

TEST_F(IsolatedFrames, PreviousFrameReceivesOnlyAboveTheFloor) {
    struct {
        size_t room;
        bool moves;
    } cases[] = {{52428, false}, {52429, true}};
    for (auto& c : cases) {
        std::vector<series_frame_t*> list = frames(2);
        series_frame_t* p = list[0];
        series_frame_t* f = list[1];
        fill_into(p);
        node_t base = bytes_filled(32, 'p');
        fill_into(f);
        node_t mover = bytes_filled(32, 'm');
        uint8_t* end = p->end;
        // Moving end makes the previous frame's free room exactly c.room bytes above its heap.
        p->end = p->heap + c.room;
        {
            // The roots live in an inner scope, so they are gone before drop_frames frees these
            // frames for the next case.
            collector::root_node keep_base(base), keep_mover(mover);
            collector::do_cycle();
            EXPECT_EQ(inside(p, mover), c.moves) << "room " << c.room;
            EXPECT_EQ(inside(f, mover), !c.moves) << "room " << c.room;
            EXPECT_TRUE(all_bytes(mover, 'm'));
        }
        // The real end is restored before the frames are freed, so each frame goes back at its
        // full size.
        p->end = end;
        drop_frames();
    }
}

// A run of live buffers with nothing dead before it and no room for it in
// the previous frame stays where it is: its nodes keep their slots, its
// marks go (a mark left behind would make the next collection pass over
// what the buffer holds). The run after the dead buffer slides down.
TEST_F(IsolatedFrames, BuffersThatStayPutLoseTheirMarks) {
    struct {
        const char* name;
        size_t room;  // the previous frame's room; 0: no previous frame
    } cases[] = {{"first frame", 0}, {"previous frame too small", 60000}};
    for (auto& c : cases) {
        // One frame when there is no previous frame and two otherwise; the last frame holds the
        // run under test.
        std::vector<series_frame_t*> list = frames(c.room ? 2 : 1);
        series_frame_t* f = list.back();
        node_t base = 0;
        if (c.room) {
            fill_into(list[0]);
            base = bytes_filled(32, 'p');
            // A room of 60000 bytes cannot take the 70000-byte first buffer, so the run ahead of
            // the dead buffer has nowhere to go.
            list[0]->end = list[0]->heap + c.room;
        }
        fill_into(f);
        node_t first = bytes_filled(70000, 'a');
        node_t second = bytes_filled(100, 'b');
        // This unrooted 200-byte buffer is the dead one between the run that stays and third.
        bytes_filled(200, 'd');
        node_t third = bytes_filled(50, 'c');
        uint8_t* first_at = at(first);
        uint8_t* second_at = at(second);
        {
            collector::root_node keep_base(base), keep_first(first), keep_second(second),
                keep_third(third);
            // Two collections in a row: the second shows that what the first left behind does not
            // make the next one skip or misplace anything.
            for (int cycle = 1; cycle <= 2; cycle++) {
                collector::do_cycle();
                EXPECT_EQ(at(first), first_at) << c.name;
                EXPECT_EQ(at(second), second_at) << c.name;
                // third slides down onto the dead buffer's place, directly after second.
                EXPECT_EQ(at(third), second_at + span(second)) << c.name;
                for (node_t n : {first, second, third}) {
                    EXPECT_EQ(alloc::buffer(n)->node, n) << c.name;
                    EXPECT_EQ(alloc::buffer(n)->flags & series_flag::MARK, 0u) << c.name;
                }
                EXPECT_TRUE(all_bytes(first, 'a') && all_bytes(second, 'b') &&
                            all_bytes(third, 'c'))
                    << c.name;
            }
        }
        drop_frames();
    }
}

TEST_F(IsolatedFrames, RunTooLongForThePreviousFrameIsSplit) {
    std::vector<series_frame_t*> list = frames(2);
    series_frame_t* p = list[0];
    series_frame_t* f = list[1];
    fill_into(p);
    node_t base = bytes_filled(32, 'p');
    fill_into(f);
    node_t one = bytes_filled(100000, '1');
    node_t two = bytes_filled(100000, '2');
    // The placement above only shows that the buffers are taken in address order and the run is
    // cut between them.
    p->end = p->heap + 150000;  // room for one but not both
    collector::root_node keep_base(base), keep_one(one), keep_two(two);

    collector::do_cycle();

    // The run is split: one moves into the previous frame, and two slides down to the start of its
    // own frame's area.
    EXPECT_TRUE(inside(p, one));
    EXPECT_TRUE(inside(f, two));
    EXPECT_EQ(at(two), f->area());
    EXPECT_TRUE(all_bytes(one, '1'));
    EXPECT_TRUE(all_bytes(two, '2'));
}

TEST_F(Collector, MillionDeepNestedBlockIsMarked) {
    constexpr int DEPTH = 1000000;
    node_t innermost = bytes_filled(16, 'z');
    cell_t outer{TYPE_string, 0, innermost, 0};
    // The root holds outer by address. Each reassignment in the loop keeps the newest, outermost
    // block rooted while the chain grows, even if a collection ran in between.
    collector::root_cell keep(&outer);
    for (int i = 0; i < DEPTH; i++) {
        node_t n = alloc::alloc_cells(1);
        series_buffer_t* s = alloc::buffer(n);
        *s->head_cell() = outer;
        // A tail of 16 bytes covers the single cell that was just stored, so that cell is scanned.
        s->tail = 16;
        outer = block_of(n);
    }
    uint32_t before = collector::cycles;
    collector::do_cycle();
    // The collection over a chain a million blocks deep runs through and is counted as exactly one
    // cycle.
    EXPECT_EQ(collector::cycles, before + 1);

    const cell_t* c = &outer;
    int depth = 0;
    // Walks back down through each block's first cell until it reaches the string at the bottom,
    // checking that every level survived.
    while (type_of(c) == TYPE_block) {
        ASSERT_TRUE(alive(c->data2));
        c = alloc::buffer(c->data2)->head_cell();
        depth++;
    }
    EXPECT_EQ(depth, DEPTH);
    EXPECT_EQ(c->data2, innermost);
    EXPECT_TRUE(all_bytes(innermost, 'z'));
}

// Objects handed to the release callback, in call order, so a test can see which externals were
// released and how many times.
std::vector<uintptr_t> released;
void note_release(uintptr_t object) { released.push_back(object); }

TEST_F(Collector, UnreachedExternalEntryIsReleasedOnce) {
    released.clear();
    int32_t kind = externals::register_kind(0, note_release);
    int32_t kept = externals::add(0x1000, static_cast<uint32_t>(kind));
    externals::add(0x2000, static_cast<uint32_t>(kind));
    // The handle refers to the first entry through its index, kept in the fourth word.
    cell_t handle{TYPE_handle, 0, 0, static_cast<uint32_t>(kept)};
    // A handle whose index refers to no entry is rooted too, and it must not disturb the
    // collection.
    cell_t none_handle{TYPE_handle, 0, 0, static_cast<uint32_t>(-1)};  // refers to nothing
    {
        collector::root_cell keep(&handle), keep_none(&none_handle);
        collector::do_cycle();
        EXPECT_EQ(released, std::vector<uintptr_t>{0x2000});
        // A second collection releases nothing more: each entry is released only once.
        collector::do_cycle();
        EXPECT_EQ(released, std::vector<uintptr_t>{0x2000});
    }
    // With the roots gone, the first entry is released somewhere within these two collections.
    collector::do_cycle();
    collector::do_cycle();
    EXPECT_EQ(released, (std::vector<uintptr_t>{0x2000, 0x1000}));
}

TEST_F(Collector, SwitchedOffCollectsNothing) {
    uint32_t before = collector::cycles;
    // With the switch off, neither a direct request nor a stress period of 1 may run a cycle. A
    // period of 1 would otherwise collect at each of the two allocations.
    collector::active = false;
    collector::collect_if_enabled();
    // A stress period does not override the switch either.
    collector::stress_period = collector::stress_countdown = 1;
    alloc::alloc_bytes(16);
    alloc::alloc_bytes(16);
    // Stress is turned back off before the collector is switched on, so only the explicit request
    // below counts.
    collector::stress_period = 0;
    EXPECT_EQ(collector::cycles, before);
    collector::active = true;
    collector::collect_if_enabled();
    EXPECT_EQ(collector::cycles, before + 1);
}

TEST_F(Collector, StressPeriodCollectsEveryNAllocations) {
    uint32_t before = collector::cycles;
    // With the countdown starting at 3, nine allocations bring it to zero three times, which means
    // one collection each time.
    collector::stress_period = collector::stress_countdown = 3;
    for (int i = 0; i < 9; i++) alloc::alloc_bytes(16);
    collector::stress_period = 0;
    EXPECT_EQ(collector::cycles, before + 3);
}

TEST_F(Collector, OutgrownBufferIsPoisonedUnderStress) {
    collector::stress_period = collector::stress_countdown = 0xFFFFFFFFu;
    node_t n = bytes_filled(64, 'q');
    // The old data address is kept so the abandoned bytes can be read after the move.
    uint8_t* old_data = alloc::buffer(n)->data();
    // Growing to 256 copies the contents into a new buffer. Under this stress setting, the old 64
    // bytes are then poisoned.
    alloc::expand_series_copy(alloc::buffer(n), 256);
    EXPECT_TRUE(all_bytes(n, 'q'));
    for (int i = 0; i < 64; i++) ASSERT_EQ(old_data[i], collector::POISON);
}

// Marking a block marks the context of a run of words bound to one context
// once, remembering the contexts it marked during the collection. Words here
// are the only references to their contexts: one word alone, and more
// contexts than the memory holds, in runs, interleaved, bound as `self` and
// not, with loose words among them. Every collection must keep every one,
// not only the first (what the memory holds from one is no mark in the next).
TEST_F(Collector, WordsInABlockKeepTheirContextsInEveryCollection) {
    const uint32_t self = words::symbol_of(words::id::self);
    // For each context i, four cells: a word bound to it, named self every third time, and a
    // set-word bound to it. Then a get-word bound to context (i*7) mod n, and an unbound word.
    auto many = [self](const std::vector<node_t>& contexts) {
        std::vector<cell_t> words;
        size_t n = contexts.size();
        for (size_t i = 0; i < n; i++) {
            words.push_back(cell_t{TYPE_word, contexts[i], i % 3 == 0 ? self : 1, 0});
            words.push_back(cell_t{TYPE_set_word, contexts[i], 1, 0});
            // With 150 contexts, 7 and 150 share no factor, so the get-words reach every context
            // once in a scrambled order; for example, i = 1 refers to context 7.
            words.push_back(cell_t{TYPE_get_word, contexts[(i * 7) % n], 1, 0});
            words.push_back(cell_t{TYPE_word, 0, 1, 0});
        }
        return words;
    };
    auto alone = [](const std::vector<node_t>& contexts) {
        return std::vector<cell_t>{cell_t{TYPE_word, contexts[0], 1, 0}};
    };
    struct {
        const char* name;
        int contexts;
        std::function<std::vector<cell_t>(const std::vector<node_t>&)> words;
    } cases[] = {{"one word", 1, alone}, {"many words", 150, many}};
    for (auto& c : cases) {
        std::vector<node_t> contexts;
        for (int i = 0; i < c.contexts; i++)
            contexts.push_back(_context::create(2, false, true, nullptr, _context::KIND_OBJECT));
        std::vector<cell_t> words = c.words(contexts);
        // The holder is sized to the cells, and its tail is set in bytes. Every copied cell then
        // lies below the tail and is scanned.
        node_t holder = alloc::alloc_unset_cells(static_cast<int64_t>(words.size()));
        series_buffer_t* s = alloc::buffer(holder);
        std::memcpy(s->head_cell(), words.data(), words.size() * sizeof(cell_t));
        s->tail = static_cast<int32_t>(words.size() * sizeof(cell_t));
        {
            collector::root_node keep(holder);
            // Three collections with the same root: each one must keep every context, and the node
            // in its cell's first data word, alive.
            for (int cycle = 1; cycle <= 3; cycle++) {
                collector::do_cycle();
                for (int i = 0; i < c.contexts; i++)
                    ASSERT_TRUE(alive(contexts[i]) && alive(_context::cell_of(contexts[i])->data1))
                        << c.name << ": collection " << cycle << ", context " << i;
            }
        }
        // Once the holder's root is gone, one collection reclaims every context, so nothing but
        // the words held them.
        collector::do_cycle();
        for (int i = 0; i < c.contexts; i++)
            EXPECT_FALSE(alive(contexts[i])) << c.name << ": context " << i;
    }
}

// What each kind of value keeps alive, by the words that hold nodes.
TEST_F(Collector, ValuesKeepWhatTheyReferTo) {
    struct {
        uint8_t type;
        uint32_t header_bits;
        bool word1, word2, word3;  // which words get a node
        bool keeps1, keeps2, keeps3;
    } cases[] = {
        {TYPE_string, 0, false, true, true, false, true, true},
        {TYPE_tag, 0, false, true, false, false, true, false},
        {TYPE_binary, 0, false, true, true, false, true, false},
        {TYPE_bitset, 0, false, true, false, false, true, false},
        {TYPE_symbol, 0, false, true, true, false, true, true},
        {TYPE_block, 0, false, true, true, false, true, false},
        {TYPE_paren, 0, false, true, false, false, true, false},
        {TYPE_set_path, 0, false, true, false, false, true, false},
        {TYPE_native, 0, true, true, true, false, true, true},
        // Backend and scripted events alike: word 2 is always a node.
        {TYPE_event, 0, false, true, false, false, true, false},
        {TYPE_event, 1u << 12, false, true, false, false, true, false},
        {TYPE_integer, 0, true, true, true, false, false, false},
        {TYPE_image, 0, false, true, false, false, true, false},
    };
    // Each value is rooted for a single collection. A word marked true gets a fresh two-cell
    // series, and the keeps flag says whether the value must keep that series alive.
    for (auto& c : cases) {
        // A node in a word the type does not follow must die. For example, binary keeps word 2 but
        // not word 3, and integer keeps none of the three.
        node_t n1 = c.word1 ? alloc::alloc_unset_cells(2) : 0;
        node_t n2 = c.word2 ? alloc::alloc_unset_cells(2) : 0;
        node_t n3 = c.word3 ? alloc::alloc_unset_cells(2) : 0;
        // The header bits are or-ed into the type byte, as the second event case needs.
        cell_t value{c.type | c.header_bits, n1, n2, n3};
        {
            collector::root_cell keep(&value);
            collector::do_cycle();
        }
        if (n1) {
            EXPECT_EQ(alive(n1), c.keeps1) << "type " << int(c.type) << " word 1";
        }
        if (n2) {
            EXPECT_EQ(alive(n2), c.keeps2) << "type " << int(c.type) << " word 2";
        }
        if (n3) {
            EXPECT_EQ(alive(n3), c.keeps3) << "type " << int(c.type) << " word 3";
        }
        collector::do_cycle();  // the kept ones go now
    }
}

TEST_F(Collector, CellSeriesKeepsItsCellsValuesFromHeadToTail) {
    node_t inside = bytes_filled(16, 'i');
    node_t beyond = bytes_filled(16, 'o');
    node_t holder = alloc::alloc_unset_cells(4);
    series_buffer_t* s = alloc::buffer(holder);
    // Both cells refer to strings, but only the first lies within the tail, so only inside may
    // survive.
    s->head_cell()[0] = cell_t{TYPE_string, 0, inside, 0};
    s->head_cell()[1] = cell_t{TYPE_string, 0, beyond, 0};
    s->tail = 16;  // the second cell lies past the tail
    collector::root_node keep(holder);
    collector::do_cycle();
    EXPECT_TRUE(alive(inside));
    EXPECT_FALSE(alive(beyond));
}

TEST_F(Collector, ArgumentStackAboveTheCallBaseIsARoot) {
    node_t pushed = bytes_filled(16, 's');
    // The cells below stay from earlier tests: they are made harmless first.
    stack::bottom[0] = stack::bottom[1] = cell_t{TYPE_unset, 0, 0, 0};
    // Arguments and top start two cells above bottom, so both pushes land above the call base.
    stack::arguments = stack::top_slot = stack::bottom + 2;
    cell_t value{TYPE_string, 0, pushed, 0};
    stack::push(&value);
    stack::push(&value);
    collector::do_cycle();
    EXPECT_TRUE(alive(pushed));
    // With top and base back at bottom there are no argument cells, so the string loses its only
    // root.
    stack::top_slot = stack::arguments = stack::bottom;
    collector::do_cycle();
    EXPECT_FALSE(alive(pushed));
}

TEST_F(Collector, ContextKeepsItsTableValuesAndSelf) {
    node_t ctx = _context::create(4, false, true, nullptr, _context::KIND_OBJECT);
    node_t self_text = bytes_filled(16, 'f');
    *_context::get_self_value(ctx) = cell_t{TYPE_string, 0, self_text, 0};
    const cell_t* c = _context::cell_of(ctx);
    // The context's cell holds the table node in its first data word and the values node in its
    // second. The keys node comes from the table's record.
    node_t table = c->data1, values = c->data2;
    node_t keys = static_cast<node_t>(hashtable::record(table)->keys);
    // The object cell carries the context node in its first word. Rooting the object must keep the
    // context, table, values, keys and self value alive.
    cell_t object{TYPE_object, ctx, 0, 0};
    {
        collector::root_cell keep(&object);
        collector::do_cycle();
        EXPECT_TRUE(alive(ctx) && alive(table) && alive(values) && alive(keys) && alive(self_text));
    }
    // Once unrooted, all five are reclaimed in the same collection.
    collector::do_cycle();
    EXPECT_FALSE(alive(ctx) || alive(table) || alive(values) || alive(keys) || alive(self_text));
}

TEST_F(Collector, IntegerKeysAreNotNodes) {
    node_t table = hashtable::init(8, nullptr, hashtable::KIND_INT, 1);
    collector::root_node keep(table, true);
    node_t named = bytes_filled(16, 'n');
    // The key is the number of a node that nothing holds, stored as a plain integer. The
    // collection must not follow it as a reference.
    hashtable::put_int_key(table, static_cast<int32_t>(named));
    collector::do_cycle();
    EXPECT_FALSE(alive(named));
    // The rooted table's block, named in its record, stays alive.
    EXPECT_TRUE(alive(static_cast<node_t>(hashtable::record(table)->block)));
    // The key is still found after the node with the same number has died.
    EXPECT_NE(hashtable::get_int_key(table, static_cast<int32_t>(named)), nullptr);
}

TEST_F(Collector, OwnershipTableIsWeak) {
    node_t ctx = _context::create(2, false, true, nullptr, _context::KIND_OBJECT);
    cell_t owner{TYPE_object, ctx, 0, 0};
    cell_t word{TYPE_word, 0, 1, 0};
    cell_t kept{TYPE_string, 0, bytes_filled(16, 'k'), 0};
    cell_t dropped{TYPE_string, 0, bytes_filled(16, 'd'), 0};
    collector::root_cell keep_owner(&owner), keep_kept(&kept);
    int32_t before = ownership::count();
    // Both strings get the same owner, but only kept is rooted, so the ownership entry alone must
    // not keep dropped alive.
    ownership::set_owner(&kept, &owner, &word);
    ownership::set_owner(&dropped, &owner, &word);
    EXPECT_EQ(ownership::count(), before + 2);
    collector::do_cycle();
    EXPECT_FALSE(alive(dropped.data2));
    EXPECT_TRUE(alive(kept.data2));
    // The dead value's entry is removed during the collection, leaving one entry more than before.
    EXPECT_EQ(ownership::count(), before + 1);
    EXPECT_NE(ownership::get_owner(kept.data2), nullptr);
}

TEST_F(Collector, FixedBuffersLoseTheirMarksAfterACycle) {
    node_t fixed = alloc::alloc_fixed_series(4, sizeof(cell_t), 0);
    cell_t holder = block_of(fixed);
    collector::root_cell keep(&holder);
    // The fixed buffer is reached through the rooted block. Its mark, and that of the argument
    // stack's buffer, must be cleared once the cycle ends.
    collector::do_cycle();
    EXPECT_TRUE(alive(fixed));
    EXPECT_EQ(alloc::buffer(fixed)->flags & series_flag::MARK, 0u);
    EXPECT_EQ(alloc::buffer(stack::argument_node)->flags & series_flag::MARK, 0u);
    // Nothing ever gives a fixed buffer back but its owner.
    lowrt::release(alloc::buffer(fixed));
    alloc::free_node(alloc::frame_of(fixed), fixed);
}

TEST_F(Collector, BigFramesAreKeptWhileReachedAndReleasedAfter) {
    node_t big = alloc::alloc_bytes(3 * 1024 * 1024);
    // At this size the allocator hands out a BIG buffer. This is checked before the rest of the
    // test depends on it.
    ASSERT_TRUE(alloc::buffer(big)->flags & series_flag::BIG);
    size_t total = alloc::memory.total;
    {
        collector::root_node keep(big);
        collector::do_cycle();
        EXPECT_TRUE(alive(big));
        // While reached, the big buffer survives, and its mark is cleared after the cycle like any
        // other.
        EXPECT_EQ(alloc::buffer(big)->flags & series_flag::MARK, 0u);
    }
    collector::do_cycle();
    EXPECT_FALSE(alive(big));
    // Once unreached, the big buffer is freed and its memory given back, lowering total.
    EXPECT_LT(alloc::memory.total, total);
}

// Counts test_marker calls; the markers test expects the count to be zero when it starts.
int marker_calls = 0;
node_t marker_node = 0;
// Run by the collector during a cycle, it marks marker_node, which nothing else holds.
void test_marker() {
    marker_calls++;
    collector::mark_node(marker_node);
}

TEST_F(Collector, RegisteredMarkersRunEachCycle) {
    marker_node = bytes_filled(16, 'r');
    collector::add_marker(test_marker);
    collector::do_cycle();
    // The marker is removed after one cycle, so the next cycle neither calls it nor keeps the
    // node.
    collector::remove_marker(test_marker);
    EXPECT_EQ(marker_calls, 1);
    EXPECT_TRUE(alive(marker_node));
    collector::do_cycle();
    EXPECT_EQ(marker_calls, 1);
    EXPECT_FALSE(alive(marker_node));
}

TEST_F(Collector, EmptiedNodeFramesAreKeptUntilSparesAreReleased) {
    int64_t used = alloc::nodes_in_use();
    collector::active = false;  // no collection may reclaim them early
    // Twice one frame's worth of unrooted nodes forces at least one new node frame to be opened.
    for (int i = 0; i < 2 * alloc::NODES_PER_FRAME; i++) alloc::alloc_bytes(16);
    collector::active = true;
    collector::do_cycle();
    // The collection reclaims every one of them, bringing the count back to at most what it was
    // before.
    EXPECT_LE(alloc::nodes_in_use(), used);
    int empty = 0;
    // Emptied node frames stay listed, and they are counted by their used field.
    for (node_frame_t* f = alloc::memory.n_head; f; f = f->next) empty += f->used == 0;
    EXPECT_GE(empty, 1);
    size_t total = alloc::memory.total;
    // Releasing spares with a limit of 0 gives the empty node frames back, so every frame left has
    // nodes in use.
    alloc::release_spares(0);
    EXPECT_LT(alloc::memory.total, total);
    for (node_frame_t* f = alloc::memory.n_head; f; f = f->next) EXPECT_NE(f->used, 0);
}

}  // namespace
}  // namespace zuv
