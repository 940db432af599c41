// Hash tables: sizes, probing, chains of equal values, deletion and growth,
// checked against std::unordered_map through long random runs.
#include <gtest/gtest.h>

#include "tests/unit/runtime_fixture.h"

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "datatypes/actions.h"
#include "datatypes/registry.h"
#include "runtime/alloc.h"
#include "runtime/case_folding.h"
#include "runtime/hash.h"
#include "runtime/hashtable.h"
#include "runtime/stack.h"

using namespace zuv;

namespace {

// Integer equality for the tests, when integer! has not registered its own.
int32_t compare_integers(cell_t* a, cell_t* b, int32_t) {
    // The third argument is ignored, and a second cell of any other type answers -2 rather than an
    // ordering. Both values are read back from data2 as signed 32-bit numbers, so negative
    // integers order correctly.
    if (type_of(b) != TYPE_integer) return -2;
    auto x = static_cast<int32_t>(a->data2), y = static_cast<int32_t>(b->data2);
    return x < y ? -1 : x > y ? 1 : 0;
}

class Hashtable : public ::testing::Test {
protected:
    // Order matters. Memory, case folding and the stack come first, then the datatype tables and
    // their registrations, and only then can the integer compare slot be checked.
    void SetUp() override {
        zuv::testing::start_bare_memory();
        case_folding::init();
        stack::init();
        datatype::init_tables();
        datatype::register_all();
        // The action table is indexed as type times 256 plus the action number less one. The
        // fallback compare is registered only when that slot is still empty, so an integer!
        // compare that registered itself is left in place.
        if (type_action_table[(TYPE_integer << 8) + ACT_compare - 1] == nullptr) {
            datatype::record_t r(TYPE_integer, 0, "integer!");
            r.own<ACT_compare>(compare_integers);
            datatype::register_type(datatype::RECORD_COUNT, r);
        }
    }
    // Freeing all allocations after each test keeps nodes from one test out of the next.
    void TearDown() override { alloc::free_all(); }

    // The value's bits go into data2 unchanged, so -5 is stored as 0xFFFFFFFB and read back as -5
    // through static_cast<int32_t>.
    static cell_t integer(int32_t v) {
        return cell_t{TYPE_integer, 0, static_cast<uint32_t>(v), 0};
    }
    // Each byte is one character, so n bytes make a string of n characters. Only ASCII input gives
    // the text it spells.
    static cell_t text(const char* ascii) {
        size_t n = std::strlen(ascii);
        node_t node = alloc::alloc_bytes(static_cast<int64_t>(n));
        series_buffer_t* s = alloc::buffer(node);
        std::memcpy(s->data(), ascii, n);
        s->tail = s->head + static_cast<int32_t>(n);
        return cell_t{TYPE_string, 0, node, 0};
    }
    // An empty block of the given type.
    static cell_t block(uint8_t type, int32_t capacity = 4) {
        // The capacity counts cells. The block cell refers to its buffer node through data2, which
        // is where at() looks.
        return cell_t{type, 0, alloc::alloc_cells(capacity), 0};
    }
    static cell_t* append(cell_t* b, const cell_t& value) {
        // The new cell is taken at the block's tail, and the value is copied into it. The pointer
        // returned is where the table will find that value.
        cell_t* c = alloc::alloc_tail_value(b);
        *c = value;
        return c;
    }
    // Cells are counted from the buffer's head, with no bounds check.
    static cell_t* at(const cell_t* b, int32_t i) {
        return alloc::buffer(b->data2)->head_cell() + i;
    }
    static hashtable_t* rec(node_t t) { return hashtable::record(t); }
};

// Buckets come in powers of two, and bound is how many entries fit before the table grows. A
// requested size of 100 gives 256 buckets, not 128, because 197 entries fit at that size and the
// bound has to cover the request.
TEST_F(Hashtable, SizesOfNewTables) {
    struct {
        int32_t size, kind, buckets, bound;
    } cases[] = {
        // A map of up to three keys takes the smallest table; a fourth key
        // needs the next.
        {0, hashtable::KIND_MAP, 4, 3},
        {1, hashtable::KIND_MAP, 4, 3},
        {3, hashtable::KIND_MAP, 4, 3},
        {4, hashtable::KIND_MAP, 8, 6},
        {4, hashtable::KIND_INT, 8, 6},
        {100, hashtable::KIND_INT, 256, 197},
        {4000, hashtable::KIND_SYMBOL, 16384, 12615},
    };
    for (auto& c : cases) {
        cell_t b = block(TYPE_block);
        node_t t =
            hashtable::init(c.size, c.kind == hashtable::KIND_SYMBOL ? &b : nullptr, c.kind, 1);
        EXPECT_EQ(rec(t)->buckets, c.buckets) << "size " << c.size;
        EXPECT_EQ(rec(t)->bound, c.bound) << "size " << c.size;
        EXPECT_EQ(rec(t)->kind, c.kind);
    }
}

// Rebuilding for one entry leaves four buckets with a bound of zero. The first put therefore
// reports STATUS_REBUILT, after which the same four buckets take a bound of three.
TEST_F(Hashtable, RebuiltSmallHashGrowsOnItsNextPut) {
    cell_t b = block(TYPE_hash);
    node_t t = hashtable::init(0, &b, hashtable::KIND_HASH, 0);
    hashtable::rebuild(t, 1);
    EXPECT_EQ(rec(t)->buckets, 4);
    EXPECT_EQ(rec(t)->bound, 0);
    cell_t* v = append(&b, integer(7));
    int status = 0;
    hashtable::put_with_status(t, v, &status);
    EXPECT_EQ(status, hashtable::STATUS_REBUILT);
    EXPECT_EQ(rec(t)->buckets, 4);
    EXPECT_EQ(rec(t)->bound, 3);
    cell_t key = integer(7);
    EXPECT_EQ(hashtable::get(t, &key, 0, 1, actions::cmp::EQUAL, false, false), at(&b, 0));
}

// Two 5s and a 6 fill only two buckets, because alive counts buckets in use and the second 5 is
// chained behind the first.
TEST_F(Hashtable, EqualValuesShareOneBucketThroughAChain) {
    cell_t b = block(TYPE_hash);
    node_t t = hashtable::init(0, &b, hashtable::KIND_HASH, 0);
    hashtable::put(t, append(&b, integer(5)));
    hashtable::put(t, append(&b, integer(6)));
    hashtable::put(t, append(&b, integer(5)));
    EXPECT_EQ(rec(t)->alive, 2);
    cell_t key = integer(5);
    struct {
        int32_t position, skip;
        bool last, reverse;
        int32_t expected;  // -1: not found
    } cases[] = {
        {0, 1, false, false, 0}, {1, 1, false, false, 2},  {3, 1, false, false, -1},
        {0, 1, true, false, 2},  {3, 1, true, true, 2},    {2, 1, true, true, 0},
        {0, 2, false, false, 0}, {1, 2, false, false, -1},
    };
    // Searching forward starts at position, and skip 2 visits only every other position: from 1
    // that is 1, 3 and so on, so the 5s at 0 and 2 are never reached. With last set, the latest
    // match wins. With reverse set, the search runs back from below position, so starting at 3
    // finds 2 and starting at 2 finds 0.
    for (auto& c : cases) {
        cell_t* found =
            hashtable::get(t, &key, c.position, c.skip, actions::cmp::EQUAL, c.last, c.reverse);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : at(&b, c.expected))
            << "at " << c.position << " skip " << c.skip << (c.last ? " last" : "")
            << (c.reverse ? " reverse" : "");
    }
    // Deleting one of the two keeps the bucket live for the other.
    hashtable::delete_(t, at(&b, 0));
    // The other 5 still chains from this bucket, so the count of buckets in use stays at two.
    EXPECT_EQ(rec(t)->alive, 2);
    EXPECT_EQ(hashtable::get(t, &key, 0, 1, actions::cmp::EQUAL, false, false), at(&b, 2));
    // Once the last 5 is deleted, its bucket is freed and only the 6's bucket remains.
    hashtable::delete_(t, at(&b, 2));
    EXPECT_EQ(rec(t)->alive, 1);
    EXPECT_EQ(hashtable::get(t, &key, 0, 1, actions::cmp::EQUAL, false, false), nullptr);
}

// The value hash folds case, so "abc" and "ABC" share one bucket. EQUAL stops at the first of
// them, while STRICT_EQUAL passes over it to the exact spelling.
TEST_F(Hashtable, CaseVariantsShareABucketAndTheCodeTellsThemApart) {
    cell_t b = block(TYPE_hash);
    node_t t = hashtable::init(0, &b, hashtable::KIND_HASH, 0);
    hashtable::put(t, append(&b, text("abc")));
    hashtable::put(t, append(&b, text("ABC")));
    EXPECT_EQ(rec(t)->alive, 1);  // one bucket, chained
    cell_t upper = text("ABC");
    EXPECT_EQ(hashtable::get(t, &upper, 0, 1, actions::cmp::EQUAL, false, false), at(&b, 0));
    EXPECT_EQ(hashtable::get(t, &upper, 0, 1, actions::cmp::STRICT_EQUAL, false, false), at(&b, 1));
}

TEST_F(Hashtable, MapKeepsOneEntryPerKey) {
    cell_t b = block(TYPE_map);
    append(&b, text("k"));
    append(&b, integer(1));
    append(&b, text("other"));
    append(&b, integer(2));
    append(&b, text("k"));
    append(&b, integer(3));
    // Building a map over a block with a repeated key writes the later value into the first pair
    // and removes the later pair from the block.
    node_t t = hashtable::init(0, &b, hashtable::KIND_MAP, 0);
    // Cells are 16 bytes. Four cells mean the pairs for "k" and "other" remain, and the third pair
    // is gone.
    EXPECT_EQ(alloc::buffer(b.data2)->used() / 16, 4);  // the duplicate pair left the block
    cell_t key = text("k");
    cell_t* found = hashtable::get(t, &key, 0, 1, actions::cmp::STRICT_EQUAL, false, false);
    ASSERT_EQ(found, at(&b, 0));
    EXPECT_EQ(found[1].data2, 3u);  // the later value won
    // Deleting a map key blanks its value cell's header. The bucket for "other" stays live.
    hashtable::delete_(t, found);
    EXPECT_EQ(found[1].header, 0u);
    EXPECT_EQ(rec(t)->alive, 1);
}

TEST_F(Hashtable, GrowingMapFindsTheFirstCaseVariantInBlockOrder) {
    // Where case is ignored, the variant that counts is the first in the
    // block; growth places keys again and must keep that one ahead on the
    // probe, whatever the fillers around it and the sizes it grows through.
    for (int32_t before : {0, 3, 10, 50, 200}) {
        // The fillers push "KEY" to different places in the block and the probe. Half as many
        // fillers then sit between it and its other spellings.
        cell_t b = block(TYPE_map);
        std::vector<std::string> names;
        for (int32_t i = 0; i < before; i++) names.push_back("f" + std::to_string(i));
        names.push_back("KEY");
        for (int32_t i = 0; i < before / 2; i++) names.push_back("g" + std::to_string(i));
        names.push_back("key");
        names.push_back("Key");
        for (const std::string& name : names) {
            append(&b, text(name.c_str()));
            append(&b, integer(static_cast<int32_t>(name.size())));
        }
        // "KEY", "key" and "Key" all stay in the block, because they differ when case is kept.
        // That is why entry i can be found at cell 2 * i.
        node_t t = hashtable::init(0, &b, hashtable::KIND_MAP, 0);
        // Each entry is a key cell followed by a value cell, so entry i starts at cell 2 * i.
        auto first = [&](const std::string& name) {
            for (size_t i = 0; i < names.size(); i++)
                if (names[i] == name) return at(&b, static_cast<int32_t>(2 * i));
            return static_cast<cell_t*>(nullptr);
        };
        for (int32_t size : {8, 64, 300, 1000, 5000}) {
            // Every resize places the keys again. The lookups after it check that the first
            // spelling in block order is still reached first.
            hashtable::resize(t, size);
            cell_t any = text("kEy"), exact = text("key"), missing = text("KEYS");
            // With case ignored, "kEy" must reach "KEY", the earliest spelling, not a later
            // variant.
            EXPECT_EQ(hashtable::find_map_text(t, &any, false, nullptr), first("KEY"))
                << before << " fillers, size " << size;
            EXPECT_EQ(hashtable::find_map_text(t, &exact, true, nullptr), first("key"));
            EXPECT_EQ(hashtable::find_map_text(t, &missing, false, nullptr), nullptr);
            for (const std::string& name : names) {
                cell_t k = text(name.c_str());
                EXPECT_EQ(hashtable::find_map_text(t, &k, true, nullptr), first(name)) << name;
            }
        }
    }
}

TEST_F(Hashtable, PutIntKeyOnAnExistingKeyResetsItsValues) {
    // An int table with two value cells per key. The pointer put returns is to those two cells.
    node_t t = hashtable::init(4, nullptr, hashtable::KIND_INT, 2);
    cell_t* v = hashtable::put_int_key(t, 17);
    v[0] = integer(1);
    v[1] = integer(2);
    // Putting a key that is already present resets its values to unset instead of adding a second
    // entry.
    v = hashtable::put_int_key(t, 17);
    EXPECT_EQ(type_of(&v[0]), TYPE_unset);
    EXPECT_EQ(type_of(&v[1]), TYPE_unset);
    EXPECT_EQ(rec(t)->alive, 1);
    // Deleting returns the same value cells as the last put. A second delete of the same key finds
    // nothing and returns null.
    EXPECT_EQ(hashtable::delete_int_key(t, 17), v);
    EXPECT_EQ(hashtable::get_int_key(t, 17), nullptr);
    EXPECT_EQ(hashtable::delete_int_key(t, 17), nullptr);
}

// Every key stays findable through puts, deletes and the rebuilds they cause.
TEST_F(Hashtable, IntKeysMatchUnorderedMapThroughAMillionOperations) {
    // Starting from size 0 makes the table go through many rebuilds as keys are added and removed.
    node_t t = hashtable::init(0, nullptr, hashtable::KIND_INT, 1);
    std::unordered_map<int32_t, int32_t> model;
    // The fixed seed repeats the same run each time. About half the operations are puts, three in
    // ten are gets and two in ten are deletes, over 100,001 keys.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int32_t> key_of(-50000, 50000), op_of(0, 9);
    for (int32_t n = 0; n < 1000000; n++) {
        int32_t key = key_of(rng), op = op_of(rng);
        if (op < 5) {
            // Storing the operation's index as the value tells a stale entry apart from a fresh
            // one.
            hashtable::put_int_key(t, key)->data2 = static_cast<uint32_t>(n);
            model[key] = n;
        } else if (op < 8) {
            cell_t* v = hashtable::get_int_key(t, key);
            auto it = model.find(key);
            ASSERT_EQ(v != nullptr, it != model.end()) << "key " << key << " at op " << n;
            if (v) {
                ASSERT_EQ(static_cast<int32_t>(v->data2), it->second);
            }
        } else {
            ASSERT_EQ(hashtable::delete_int_key(t, key) != nullptr, model.erase(key) == 1)
                << "key " << key;
        }
    }
    // In an int table each key holds its own bucket, so alive should equal the number of live
    // keys.
    EXPECT_EQ(rec(t)->alive, static_cast<int32_t>(model.size()));
    for (auto& [key, value] : model) {
        cell_t* v = hashtable::get_int_key(t, key);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(static_cast<int32_t>(v->data2), value);
    }
}

TEST_F(Hashtable, HashIndexMatchesUnorderedMapThroughRandomOperations) {
    cell_t b = block(TYPE_hash);
    node_t t = hashtable::init(0, &b, hashtable::KIND_HASH, 0);
    // The positions for each value are kept in the order they were appended. A forward search from
    // position 0 must return the earliest live one.
    std::unordered_map<int32_t, std::vector<int32_t>> model;  // value -> live positions
    std::mt19937 rng(99);
    std::uniform_int_distribution<int32_t> value_of(0, 3000), op_of(0, 9);
    cell_t none{TYPE_none, 0, 0, 0};
    for (int32_t n = 0; n < 200000; n++) {
        int32_t value = value_of(rng), op = op_of(rng);
        if (op < 5) {
            // The cell count before the append is the new value's position.
            int32_t p = alloc::buffer(b.data2)->used() / 16;
            hashtable::put(t, append(&b, integer(value)));
            model[value].push_back(p);
        } else if (op < 8) {
            cell_t key = integer(value);
            cell_t* found = hashtable::get(t, &key, 0, 1, actions::cmp::EQUAL, false, false);
            auto it = model.find(value);
            bool present = it != model.end() && !it->second.empty();
            ASSERT_EQ(found != nullptr, present) << value << " at op " << n;
            if (found) {
                // The distance from cell 0 gives the found value's position.
                ASSERT_EQ(found - at(&b, 0), it->second.front()) << value;
            }
        } else if (auto it = model.find(value); it != model.end() && !it->second.empty()) {
            // The earliest position is removed, so that front() stays the answer the next get must
            // give.
            int32_t p = it->second.front();
            hashtable::delete_(t, at(&b, p));
            *at(&b, p) = none;  // the value leaves the index; its cell stays in place
            it->second.erase(it->second.begin());
        }
    }
}

// Two equal values make a chain. Deleting the first through the copy must leave the original table
// still returning position 0, so the copy cannot share the original's chains.
TEST_F(Hashtable, CopyOwnsItsChains) {
    cell_t b = block(TYPE_hash);
    node_t t = hashtable::init(0, &b, hashtable::KIND_HASH, 0);
    hashtable::put(t, append(&b, integer(1)));
    hashtable::put(t, append(&b, integer(1)));
    node_t copy_block = alloc::copy_series(alloc::buffer(b.data2));
    // The copy is bound to its own copy of the block, and positions are the same in both.
    node_t c = hashtable::copy(t, copy_block);
    cell_t cb{TYPE_hash, 0, copy_block, 0};
    hashtable::delete_(c, at(&cb, 0));
    cell_t key = integer(1);
    EXPECT_EQ(hashtable::get(t, &key, 0, 1, actions::cmp::EQUAL, false, false), at(&b, 0));
    EXPECT_EQ(hashtable::get(c, &key, 0, 1, actions::cmp::EQUAL, false, false), at(&cb, 1));
}

TEST_F(Hashtable, MoveKeepsPositionsInStep) {
    cell_t b = block(TYPE_hash);
    node_t t = hashtable::init(0, &b, hashtable::KIND_HASH, 0);
    for (int32_t v : {10, 11, 12, 13}) hashtable::put(t, append(&b, integer(v)));
    // Insert one cell at position 1: positions 1.. shift up by one.
    EXPECT_EQ(hashtable::move(t, 1, 1, 3, true), 0);
    cell_t* cells = at(&b, 0);
    std::memmove(cells + 2, cells + 1, 3 * sizeof(cell_t));
    cells[1] = integer(99);
    // The tail grows by one cell of 16 bytes, since the memmove alone does not lengthen the block.
    alloc::buffer(b.data2)->tail += 16;
    hashtable::put(t, at(&b, 1));
    for (int32_t v : {10, 99, 11, 12, 13}) {
        cell_t key = integer(v);
        cell_t* found = hashtable::get(t, &key, 0, 1, actions::cmp::EQUAL, false, false);
        ASSERT_NE(found, nullptr) << v;
        EXPECT_EQ(static_cast<int32_t>(found->data2), v);
    }
    // A return of 1 means the table did not move its positions, leaving the caller to rebuild the
    // table.
    EXPECT_EQ(hashtable::move(t, 1, 0, 30001, false), 1);  // too many: the caller rebuilds
}

TEST_F(Hashtable, SymbolIndexFindsCaseVariants) {
    cell_t b = block(TYPE_block, 16);
    node_t t = hashtable::init(4000, &b, hashtable::KIND_SYMBOL, 1);
    // Symbol ids start at 1, because the first spelling is stored at cell 0.
    int32_t print = hashtable::put_string_key(t, "print", 5, false);
    int32_t Print = hashtable::put_string_key(t, "Print", 5, false);
    int32_t PRINT = hashtable::put_string_key(t, "PRINT", 5, false);
    EXPECT_EQ(print, 1);
    EXPECT_EQ(Print, 2);
    EXPECT_EQ(PRINT, 3);
    // The first spelling's data1 is -1. Later case variants hold the id of that first spelling in
    // data1.
    EXPECT_EQ(static_cast<int32_t>(at(&b, 0)->data1), -1);
    EXPECT_EQ(static_cast<int32_t>(at(&b, 1)->data1), print);
    EXPECT_EQ(static_cast<int32_t>(at(&b, 2)->data1), print);
    // A spelling already present returns its id. With the last flag true, "pRINT" returns the
    // first variant's id instead of adding a new symbol.
    EXPECT_EQ(hashtable::put_string_key(t, "Print", 5, false), Print);
    EXPECT_EQ(hashtable::put_string_key(t, "pRINT", 5, true), print);
    // The empty name is still given a new id, 4.
    EXPECT_EQ(hashtable::put_string_key(t, "", 0, false), 4);
}

TEST_F(Hashtable, ContextSymbolsAddOnDemandAndGrow) {
    // A table made for one symbol has to grow to hold 200.
    node_t t = hashtable::init(1, nullptr, hashtable::KIND_SYMBOL, 2);
    node_t context = 77;
    for (int32_t sym = 1; sym <= 200; sym++) {
        int32_t index = -5;
        // Given a context, a missing symbol is added. The call still returns -1 and writes the new
        // index, which is one less than the symbol.
        EXPECT_EQ(hashtable::get_symbol(t, sym, false, context, &index), -1);
        EXPECT_EQ(index, sym - 1);
    }
    for (int32_t sym = 1; sym <= 200; sym++) {
        int32_t index = -5;
        // With context 0 nothing is added, and the index of a symbol already present is returned.
        ASSERT_EQ(hashtable::get_symbol(t, sym, false, 0, &index), sym - 1) << sym;
    }
    // A symbol that was never added answers -1, and a null index pointer is accepted.
    EXPECT_EQ(hashtable::get_symbol(t, 999, false, 0, nullptr), -1);
}

// A few words' table keeps its buckets in its record's series; a clone of
// it (an object copied, a frame's words) copies them with the record and
// must not share them: each grows on its own.
TEST_F(Hashtable, SmallContextTableClonesAndGrowsApart) {
    node_t context = 77;
    node_t t = hashtable::init(3, nullptr, hashtable::KIND_SYMBOL, 2);
    for (int32_t sym = 1; sym <= 3; sym++) hashtable::get_symbol(t, sym, false, context, nullptr);
    // Keys equal to the table's own node means the buckets are held in the record's series.
    EXPECT_EQ(static_cast<node_t>(rec(t)->keys), t);
    node_t copy = hashtable::clone_into(t);
    // A clone holds its buckets in its own node, not in the original's.
    EXPECT_EQ(static_cast<node_t>(rec(copy)->keys), copy);
    for (int32_t sym = 4; sym <= 40; sym++)
        hashtable::get_symbol(copy, sym, false, context, nullptr);
    // Growing to 40 symbols moves the clone's buckets into a node of their own. The original still
    // has its three symbols, and none of the clone's.
    EXPECT_NE(static_cast<node_t>(rec(copy)->keys), copy);
    EXPECT_EQ(rec(t)->alive, 3);
    for (int32_t sym = 1; sym <= 40; sym++) {
        ASSERT_EQ(hashtable::get_symbol(copy, sym, false, 0, nullptr), sym - 1) << sym;
        ASSERT_EQ(hashtable::get_symbol(t, sym, false, 0, nullptr), sym <= 3 ? sym - 1 : -1) << sym;
    }
}

// Both routes that add words (an object's own words, the symbol index)
// grow their bucket array by doubling: every object made from a prototype
// copies its table, so one grown many times past its words costs each copy
// that much (they grew 32-fold: 262,144 buckets for 7,000 words).
TEST_F(Hashtable, WordTablesGrowInProportionToTheirWords) {
    node_t context = 77;
    node_t words = hashtable::init(1, nullptr, hashtable::KIND_SYMBOL, 2);
    for (int32_t sym = 1; sym <= 7000; sym++)
        hashtable::get_symbol(words, sym, false, context, nullptr);
    cell_t b = block(TYPE_block, 16);
    node_t index = hashtable::init(4000, &b, hashtable::KIND_SYMBOL, 1);
    for (int32_t i = 0; i < 13000; i++) {
        std::string name = "w" + std::to_string(i);
        hashtable::put_string_key(index, name.c_str(), static_cast<int32_t>(name.size()), false);
    }
    struct {
        const char* route;
        node_t table;
    } cases[] = {{"object words", words}, {"symbol index", index}};
    for (auto& c : cases) {
        const hashtable_t* t = rec(c.table);
        // For 7,000 words the limit is 28,000 buckets, so 16,384 passes and 32,768 fails. The
        // index, made for 4,000 names, has a bound of 12,615 at 16,384 buckets, so 13,000 names
        // make it grow once to 32,768, within its limit of 52,000.
        EXPECT_GE(t->bound, t->alive) << c.route;
        EXPECT_LE(t->buckets, 4 * t->alive) << c.route << ": " << t->alive << " words";
    }
}

}  // namespace
