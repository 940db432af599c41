// map!: the dictionary, an unordered collection of key/value pairs with a
// hash index, molded between "#[" and "]". Not a series: no positional
// actions.
//
// The cell: word 1 the head index (always 0), word 2 the node of a block of
// entries (a key cell followed by its value cell, new entries appended at the
// tail), word 3 the node of the map's hash table (runtime/hashtable.h, kind
// 1). A removed entry stays in the block with its value cell's header 0 until
// the table next has to grow: then removed entries are dropped from the block
// and the table is rebuilt, so a loop of puts and removes runs in bounded
// memory. The table's live count is the map's length.
//
// Keys are found without case unless /case is asked for; string-like keys are
// stored as copies and word keys as set-words (preprocess_key). A stored
// string-like key never leaves the map: every way out (foreach, reflect,
// find, set) hands out a copy (hand_out_key).
#pragma once

#include <cstdint>

#include "datatypes/action_types.h"
#include "runtime/cell.h"
#include "runtime/hashtable.h"
#include "runtime/route_counts.h"

namespace zuv::map {

// Adds one to a lookup counter of this file's, only while the plans count
// (ZUV_PLAN_COUNTS): every lookup of a map passes a counter, and an
// increment of a global there was a load and a store on each.
[[gnu::always_inline]] inline void count_lookup(uint64_t& counter) {
    if (routes::counting) [[unlikely]]
        counter++;
}

inline node_t block_of(const cell_t* map) { return map->data2; }
inline node_t table_of(const cell_t* map) { return map->data3; }

// Turns the block value in cell into a map: duplicate keys (identical case)
// keep the first position and the later value, keys are prepared and the
// index is built. cell may hold nullptr's equivalent: with block nullptr, a
// new empty map with room for capacity entries.
cell_t* make_at(cell_t* cell, const cell_t* block, int32_t capacity);
cell_t* push(const cell_t* map);

// The live entries (length?).
int32_t table_word(const cell_t* map);
bool valid_key_q(int32_t type);
// Prepares a key before it is stored: string kinds become copies from their
// head, word kinds set-words; a type that cannot be a key raises invalid-path
// with its datatype and accessed. key must not lie in a series buffer (the
// copy allocates); use preprocess_key_at for a key inside a block.
void preprocess_key(cell_t* key, const cell_t* accessed);
void preprocess_key_at(node_t block, int32_t position);
// Makes a stored key (a cell the caller holds rooted, outside any buffer)
// into the value a caller is given: a set-word as a word, a series kind as
// a fresh copy, since a change made through the stored one would leave the
// key out of its place in the index.
void hand_out_key(cell_t* key);

// Adds the pairs of a block (a changed value for a present key); case_
// compares keys with case.
cell_t* extend(cell_t* map, cell_t* block, bool case_);
// Writes the live pairs (see map.cpp for the layouts).
int32_t mold_pairs(cell_t* map, cell_t* buffer, mold_options_t how, bool mold);
// A new block of the live keys (as hand_out_key gives them), of the live
// values, or of both alternately (each key then marked to start a line).
cell_t live_block(const cell_t* map, bool keys, bool values);
// One step of foreach: sets the words of the block (count of them) from the
// live entries from *position (an entry index into the block, in cells),
// advancing it; answers whether a word was set.
bool foreach_next(cell_t* map, cell_t* words, int32_t count, int32_t* position);

// The value cell of a live key, or nullptr (mode: the comparison code of
// actions::cmp: EQUAL without case, STRICT_EQUAL with it, SAME identity).
cell_t* find_value(cell_t* map, const cell_t* key, int32_t code);
// Stores value under key (appending a new entry or reviving a removed one).
void put_value(cell_t* map, cell_t* key, cell_t* value, bool case_);

// find_value and put_value for an integer! key, the common case kept short:
// every comparison code finds the same entry of an integer. put_integer's
// caller keeps value rooted (an argument cell, say) while it runs.
inline cell_t* find_integer_value(const cell_t* map, int32_t key) {
    cell_t* k = hashtable::find_map_integer(table_of(map), key, nullptr);
    return k && k[1].header != 0 ? k + 1 : nullptr;
}
void put_integer(cell_t* map, const cell_t* key, const cell_t* value);

// The key cell of the first entry of a word-kind key's symbol (with case,
// or any case variant without), removed or not, or nullptr. A map of up to
// SCAN_ENTRIES entries (removed ones counted) is read by a scan of its keys
// in block order, whose length does not depend on the numbers the symbols
// happened to get; a larger one by the table's probe, which meets the case
// variants of a key in the same order (hashtable::resize keeps it).
constexpr int32_t SCAN_ENTRIES = 8;
cell_t* word_entry(const cell_t* map, int32_t symbol, bool case_);

// Lookups of a word key that scanned a small map's keys, for the plans'
// counts report: a check that the short way is the one taken (count_lookup).
extern uint64_t word_key_scans;

// Where a word key was last found in a small map, by its symbol's low bits:
// the cell a read of that key in the next map tries before its scan.
// Records made alike (a sort comparator's a/k and b/k, a loop's r/k over
// them) hold their keys at the same places. A place is only a guess, its
// key checked where it is read, so that a stale or shared one costs a scan.
constexpr uint32_t KEY_PLACES = 256;
extern uint8_t key_places[KEY_PLACES];

// word_entry's scan of the count cells of a small map's block at cells for
// the set-word of symbol, where no other spelling can match (with case, or
// a symbol with no case variants): the first such key, or nullptr.
inline cell_t* scan_symbol(cell_t* cells, int32_t count, int32_t symbol) {
    for (int32_t p = 0; p < count; p += 2)
        if (cells[p].data2 == static_cast<uint32_t>(symbol) && type_of(cells + p) == TYPE_set_word)
            return cells + p;
    return nullptr;
}

// scan_symbol without case for a symbol with case variants (symbols: the
// symbol table's first cell): the first key that is the symbol or another
// spelling of it.
[[gnu::always_inline]] inline cell_t* scan_variants(cell_t* cells, int32_t count, int32_t symbol,
                                                    const cell_t* symbols) {
    auto canonical = static_cast<int32_t>(symbols[symbol - 1].data1);
    if (canonical <= 0) canonical = symbol;
    for (int32_t p = 0; p < count; p += 2) {
        cell_t* key = cells + p;
        if (type_of(key) != TYPE_set_word) continue;
        auto stored = static_cast<int32_t>(key->data2);
        if (stored == symbol) return key;
        auto alias = static_cast<int32_t>(symbols[stored - 1].data1);
        if ((alias > 0 ? alias : stored) == canonical) return key;
    }
    return nullptr;
}

// scan_variants out of line, for a path's read of such a key (a record's
// `name`, where the program or the library also spells `Name`): a call of
// the scan alone, not of word_entry, which would look up again what the
// path's read has found; kept apart so that the reads of other keys, inline
// in every path read, keep their size.
[[gnu::noinline]] cell_t* scan_variants_apart(cell_t* cells, int32_t count, int32_t symbol,
                                              const cell_t* symbols);

// word_entry without case (the key of a path): find_entry's first look,
// kept short. A removed entry met sends the caller to find_value, which
// looks on for a live case variant.
inline cell_t* find_word_entry(const cell_t* map, const cell_t* key) {
    return word_entry(map, static_cast<int32_t>(key->data2), false);
}

// Lookups of a text key (string!, file!, url!, tag!, email!, ref!) that took
// the table's text probe (hashtable::find_map_text), for the plans' counts
// report: a check that the short way is the one taken (count_lookup).
extern uint64_t text_key_probes;

// Lookups of an integer! key that took the table's integer probe
// (hashtable::find_map_integer), for the plans' counts report (count_lookup).
extern uint64_t integer_key_probes;

// Lookups of a char! key that took the table's char probe
// (hashtable::find_map_char), for the plans' counts report (count_lookup).
extern uint64_t char_key_probes;

// Keys of a map being made that were looked for and entered by one probe
// (hashtable::add_block's quick way), for the plans' counts report
// (count_lookup).
extern uint64_t made_key_probes;

// find_word_entry for a text key (string!, file!, url!, tag!, email!,
// ref!): the key of a path's get-word.
[[gnu::always_inline]] inline cell_t* find_text_entry(const cell_t* map, const cell_t* key) {
    count_lookup(text_key_probes);
    return hashtable::find_map_text(table_of(map), key, false, nullptr);
}

// The short ways of planned calls of select, find and put on a map (no
// frame, no refinement): a word, text or integer key found, or its value
// stored over, with nothing raised or called, and nothing allocated but the
// copy of a text key find hands out (out holds it; the map must be held
// elsewhere, as a leaf's value is). Each answers false, nothing done, where
// the action's own run is needed: another kind of key, a removed entry met
// (a live case variant may follow it), a new key to enter. select and find
// write their result to out.
bool quiet_select(const cell_t* map, const cell_t* key, cell_t* out);
bool quiet_find(const cell_t* map, const cell_t* key, cell_t* out);
bool quiet_put(const cell_t* map, const cell_t* key, const cell_t* value);

// --- action entries ---
cell_t* make(cell_t* proto, cell_t* spec, int32_t type);
cell_t* to(cell_t* proto, cell_t* spec, int32_t type);
cell_t* reflect(cell_t* value, int32_t field);
int32_t form(cell_t* value, cell_t* buffer, bool part, int32_t limit);
int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how);
cell_t* eval_path(cell_t* parent, cell_t* element, cell_t* value, cell_t* path, cell_t* gparent,
                  cell_t* p_item, int32_t index, bool case_, bool get, bool tail, bool evt);
int32_t compare(cell_t* value1, cell_t* value2, int32_t op);
cell_t* clear(cell_t* value);
cell_t* copy(cell_t* value, cell_t* result, cell_t* part, bool deep, cell_t* types);
cell_t* find(cell_t* series, cell_t* value, const find_options_t& how);
int32_t length_q(cell_t* value);
cell_t* put(cell_t* series, cell_t* key, cell_t* value, bool case_);
cell_t* remove(cell_t* series, cell_t* part, cell_t* key);
cell_t* select(cell_t* series, cell_t* value, const select_options_t& how);

// Registers map! (registration order table).
void init();

}  // namespace zuv::map
