/*
 * Implements map!, a cell whose data2 is a block node of key/value cell pairs and whose data3 is a
 * hashtable node indexing the keys. A pair whose value cell has header 0 counts as removed and
 * stays in the block until compact_if_due squeezes such pairs out and re-indexes the rest. Keys
 * are prepared before they are stored: series keys are copied, and word kinds are stored as
 * set-words. hand_out_key reverses this for keys given back to code. find_entry has quick paths
 * for word, text and char keys and falls back to the table's general compare. put_value and
 * put_integer reuse a found entry, or append a new pair, entering it in the free bucket found by
 * the probe when the table has room.
 */
#include "datatypes/map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/datatype.h"
#include "datatypes/float.h"
#include "datatypes/integer.h"
#include "datatypes/none.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"
#include "interpreter/interpreter.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/cycles.h"
#include "runtime/fire.h"
#include "runtime/hashtable.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::map {

// Counters for the quick lookup paths, each advanced by count_lookup when find_entry or word_entry
// takes that path.
uint64_t text_key_probes = 0;
uint64_t word_key_scans = 0;
uint8_t key_places[KEY_PLACES] = {};
uint64_t char_key_probes = 0;
uint64_t made_key_probes = 0;
uint64_t integer_key_probes = 0;

namespace {

using actions::cmp::EQUAL;
using actions::cmp::SAME;
using actions::cmp::STRICT_EQUAL;

// Entries start at the buffer's head cell, and cell_count divides the used bytes by 16, the cell
// size this file assumes, so n pairs occupy 2n cells.
inline cell_t* entries(node_t block) { return alloc::buffer(block)->head_cell(); }
inline int32_t cell_count(node_t block) { return alloc::buffer(block)->used() >> 4; }
// A value cell with header 0 marks its pair removed; the key cell stays in place.
inline bool removed_q(const cell_t* value_cell) { return value_cell->header == 0; }
inline cell_t block_cell(node_t block) { return cell_t{TYPE_block, 0, block, 0}; }

cell_t* write_map(cell_t* cell, node_t block, node_t table) {
    cell::begin(cell);
    cell->data1 = 0;
    cell->data2 = block;
    cell->data3 = table;
    cell->header = TYPE_map;
    return cell;
}

// The key a lookup compares stored keys with: word kinds are stored as
// set-words.
cell_t lookup_key(const cell_t* key) {
    cell_t k = *key;
    uint8_t t = type_of(&k);
    if (t == TYPE_word || t == TYPE_lit_word || t == TYPE_get_word)
        cell::set_type(&k, TYPE_set_word);
    return k;
}

// The key cell of an entry for key under the comparison code, a live entry
// preferred to a removed one (case variants can be both); nullptr when the
// key was never stored, and then, for a text or char key when room is given,
// where its new entry goes (bucket -1 when it must go the general way).
cell_t* find_entry(const cell_t* map, const cell_t* key, int32_t code,
                   hashtable::free_bucket_t* room = nullptr) {
    node_t table = table_of(map);
    uint8_t kt = type_of(key);
    bool equality = code == EQUAL || code == STRICT_EQUAL;
    cell_t* found;
    // For the two equality codes, word kinds are matched by symbol through word_entry, with
    // STRICT_EQUAL meaning case-sensitive.
    if ((kt == TYPE_word || kt == TYPE_set_word || kt == TYPE_lit_word || kt == TYPE_get_word) &&
        equality) [[likely]]
        found = word_entry(map, word::symbol_of(key), code == STRICT_EQUAL);
    else if (string::any_string_q(kt) && equality && !interpreter::general_path_only) {
        count_lookup(text_key_probes);
        found = hashtable::find_map_text(table, key, code == STRICT_EQUAL, room);
    } else if (kt == TYPE_char_ && equality && !interpreter::general_path_only) {
        count_lookup(char_key_probes);
        found = hashtable::find_map_char(table, key->data2, room);
    } else found = hashtable::get(table, key, 0, 1, code, false, false);
    // A live hit, no hit, or the SAME code answers at once. A removed hit may hide a live case
    // variant further along the same probe chain.
    if (!found || !removed_q(found + 1) || code == SAME) return found;
    // The offset is kept instead of the pointer because compare may allocate and move the block
    // buffer.
    int32_t offset = static_cast<int32_t>(found - entries(block_of(map)));
    cell_t k = lookup_key(key);
    int32_t bucket = -1, start = 0, step = 0;
    // get_next walks the probe chain with the set-word form of the key, and the first live entry
    // that compares equal under code wins.
    while (cell_t* c = hashtable::get_next(table, &k, &bucket, &start, &step)) {
        if (removed_q(c + 1)) continue;
        // Found again after the compare, which may allocate.
        auto at = static_cast<int32_t>(c - entries(block_of(map)));
        if (actions::compare(c, &k, code)) return entries(block_of(map)) + at;
    }
    // When no live variant exists, the removed entry found first is returned, so put_value can
    // revive it.
    return entries(block_of(map)) + offset;
}

// Drops removed entries from the block and re-enters the live keys, when
// enough have piled up that the table would otherwise grow for them.
void compact_if_due(const cell_t* map) {
    node_t table = table_of(map);
    hashtable_t* t = hashtable::record(table);
    node_t block = block_of(map);
    int32_t count = cell_count(block) / 2;
    int32_t removed = count - t->alive;
    // Compaction runs only when the table has reached its bound, at least one pair is removed, and
    // the removed count is at least half the live count. With 10 live pairs, 5 removed ones
    // trigger it and 4 do not.
    if (t->occupied < t->bound || removed == 0 || removed < t->alive / 2) return;
    cell_t* cells = entries(block);
    int32_t w = 0;
    // Live pairs slide down in order, so the survivors keep their block order.
    for (int32_t r = 0; r < count; r++) {
        if (removed_q(cells + 2 * r + 1)) continue;
        if (w != r) std::memcpy(cells + 2 * w, cells + 2 * r, 2 * sizeof(cell_t));
        w++;
    }
    series_buffer_t* s = alloc::buffer(block);
    // Each pair takes 32 bytes, two 16-byte cells.
    s->tail = s->head + w * 32;
    // The index holds positions, so it is emptied and every surviving key is re-entered at its new
    // place.
    hashtable::clear(table);
    for (int32_t e = 0; e < w; e++) hashtable::put(table, entries(block) + 2 * e);
}

// Appends a new entry (key prepared already) and indexes it; answers the
// value cell's index.
int32_t append_entry(cell_t* map, const cell_t* key) {
    // Compaction happens first because it moves entries, and the new position must be computed
    // after it.
    compact_if_due(map);
    node_t block = block_of(map);
    cell_t bc = block_cell(block);
    // Allocating at the tail may reallocate the buffer, so entries is read again from the node
    // afterward.
    cell_t* k = alloc::alloc_tail_value(&bc);
    *k = *key;
    cell::clear_new_line(k);
    cell_t* v = alloc::alloc_tail_value(&bc);
    *v = cell_t{TYPE_unset, 0, 0, 0};
    // position is the key's cell index, two cells before the new tail; the value's index, position
    // + 1, is returned.
    int32_t position = cell_count(block) - 2;
    hashtable::put(table_of(map), entries(block) + position);
    return position + 1;
}

[[noreturn]] void fire_bad_key(const cell_t* key, const cell_t* accessed) {
    cell_t t{};
    datatype::make_at(&t, type_of(key));
    fire(err::invalid_path, &t, accessed);
}

// Writes four spaces per level, and the limit drops by 4 per level.
int32_t write_indent(cell_t* buffer, int32_t level, int32_t limit) {
    for (int32_t i = 0; i < level; i++) string::concatenate_literal(buffer, "    ");
    return limit - 4 * level;
}

int32_t size_of(const cell_t* spec) {
    if (type_of(spec) == TYPE_integer) return integer::get(spec);
    double d = float_::get(spec);
    // Float sizes must be finite and lie within int32 after truncation; otherwise they raise
    // out-of-range. Negative sizes are checked by the caller.
    if (!std::isfinite(d) || d >= 2147483648.0 || d <= -2147483649.0) fire(err::out_of_range, spec);
    return static_cast<int32_t>(d);
}

}  // namespace

// --- making --------------------------------------------------------------------------

cell_t* make_at(cell_t* cell, const cell_t* block, int32_t capacity) {
    node_t node;
    if (block) {
        // A block at head index 0 is adopted as it stands, so the map uses that same node.
        node = block->data2;
        if (block->data1 != 0) {
            // The entries start at the buffer's first cell: copy from the head.
            cell_t b = *block;
            int32_t n = block::rs_length_q(&b);
            // At least one cell is allocated, even for an empty block.
            node = alloc::alloc_cells(std::max(n, 1));
            std::memcpy(entries(node), block::rs_head(&b), static_cast<size_t>(n) * sizeof(cell_t));
            alloc::buffer(node)->tail = alloc::buffer(node)->head + n * 16;
        }
    } else {
        // Without a block, room for capacity pairs is allocated, at least two cells, with capacity
        // * 2 formed in 64 bits.
        node = alloc::alloc_cells(std::max<int64_t>(2, int64_t{capacity} * 2));
    }
    // The node is rooted so the allocations that follow cannot collect it.
    collector::root_node keep(node);
    // The table is sized for the existing pair count or for capacity, never below 1.
    int32_t entries_expected = std::max(block ? cell_count(node) / 2 : capacity, 1);
    // The table is made empty (entering starts at the tail) and rooted before
    // the keys go in: preparing them allocates.
    cell_t bc{TYPE_block, static_cast<uint32_t>(cell_count(node)), node, 0};
    node_t table = hashtable::init(entries_expected, &bc, hashtable::KIND_MAP, 0);
    collector::root_node keep_table(table, true);
    hashtable::add_block(table, 0, 2, !interpreter::general_path_only);
    return write_map(cell, node, table);
}

cell_t* push(const cell_t* map) { return stack::push(map); }

// The table's alive count is the number of live pairs, which length? reports and mold checks.
int32_t table_word(const cell_t* map) { return hashtable::record(table_of(map))->alive; }

// The key types a map accepts; a spec key of any other type raises invalid-arg, and any other
// stored key raises invalid-path.
bool valid_key_q(int32_t type) {
    switch (type) {
    case TYPE_string:
    case TYPE_file:
    case TYPE_url:
    case TYPE_char_:
    case TYPE_integer:
    case TYPE_float_:
    case TYPE_word:
    case TYPE_set_word:
    case TYPE_lit_word:
    case TYPE_get_word:
    case TYPE_refinement:
    case TYPE_issue:
    case TYPE_pair:
    case TYPE_percent:
    case TYPE_tuple:
    case TYPE_binary:
    case TYPE_time:
    case TYPE_tag:
    case TYPE_email:
    case TYPE_date:
    case TYPE_money:
    case TYPE_ref:
    case TYPE_point2d:
    case TYPE_point3d: return true;
    default: return false;
    }
}

namespace {

inline bool series_key_q(uint8_t t) {
    return t == TYPE_string || t == TYPE_file || t == TYPE_url || t == TYPE_binary ||
           t == TYPE_tag || t == TYPE_email || t == TYPE_ref;
}

// key (a series kind) becomes a copy of its text from its head.
void copy_key_series(cell_t* key) {
    series_buffer_t* s = alloc::buffer(key->data2);
    int32_t unit = static_cast<int32_t>(s->unit());
    // length counts characters from the key's index to the tail, and is 0 when the index lies past
    // the tail.
    int32_t length = std::max(0, s->used() / unit - static_cast<int32_t>(key->data1));
    node_t copy = alloc::copy_string_part(key->data2, static_cast<int32_t>(key->data1), length);
    key->data1 = 0;
    key->data2 = copy;
    key->data3 = 0;
}

}  // namespace

void preprocess_key(cell_t* key, const cell_t* accessed) {
    uint8_t t = type_of(key);
    // A copy, so that changing the caller's string later leaves the key as it was.
    if (series_key_q(t)) return copy_key_series(key);
    switch (t) {
    case TYPE_word:
    case TYPE_lit_word:
    // Word, lit-word and get-word keys are all stored as set-words, so each of them finds the
    // others.
    case TYPE_get_word: cell::set_type(key, TYPE_set_word); return;
    default:
        // Other valid types are stored unchanged; an invalid one raises invalid-path with the
        // key's datatype and the accessed value.
        if (!valid_key_q(t)) fire_bad_key(key, accessed);
    }
}

void hand_out_key(cell_t* key) {
    // Keys given back to code lose the new-line flag, set-words come back as words, and series
    // keys come back as fresh copies, so the stored key cannot be changed through them.
    cell::clear_new_line(key);
    uint8_t t = type_of(key);
    if (t == TYPE_set_word) cell::set_type(key, TYPE_word);
    else if (series_key_q(t)) copy_key_series(key);
}

namespace {

// A key no map takes, met in a block given to make or extend a map, is that
// argument's fault: the path error of a/(key) named a path there was none of.
void check_spec_key(const cell_t* key) {
    if (!valid_key_q(type_of(key))) fire(err::invalid_arg, key);
}

}  // namespace

void preprocess_key_at(node_t block, int32_t position) {
    // The key is copied out and rooted because preparing it may allocate; the original slot's
    // new-line flag is kept when the key is written back.
    cell_t key = entries(block)[position];
    collector::root_cell keep(&key);
    check_spec_key(&key);
    preprocess_key(&key, &key);
    uint32_t flags = entries(block)[position].header & FLAG_NEW_LINE;
    entries(block)[position] = key;
    entries(block)[position].header = (key.header & ~FLAG_NEW_LINE) | flags;
}

// --- lookups and stores ---------------------------------------------------------------

cell_t* word_entry(const cell_t* map, int32_t symbol, bool case_) {
    series_buffer_t* b = alloc::buffer(block_of(map));
    int32_t count = b->used() >> 4;
    // Blocks longer than 2 * SCAN_ENTRIES cells, or the general-path setting, use the table's word
    // probe; smaller maps are scanned.
    if (count > 2 * SCAN_ENTRIES || interpreter::general_path_only)
        return hashtable::find_map_word(table_of(map), symbol, case_);
    count_lookup(word_key_scans);
    // Every key of the block is indexed, so the first match in block order
    // is the one the probe would meet first.
    cell_t* cells = b->head_cell();
    // symbols is the symbol table's first cell once it is ready, and symbol numbers count from 1,
    // hence symbols + symbol - 1.
    const cell_t* symbols = symbol::ready_q() ? symbol::cell_of(1) : nullptr;
    // A case-sensitive search, a missing symbol table, or a symbol without case variants matches
    // by symbol alone; otherwise scan_variants also accepts the variants.
    if (case_ || !symbols || !symbol::variants_q(symbols + symbol - 1))
        return scan_symbol(cells, count, symbol);  // the common case: symbols alone
    return scan_variants(cells, count, symbol, symbols);
}

cell_t* scan_variants_apart(cell_t* cells, int32_t count, int32_t symbol, const cell_t* symbols) {
    return scan_variants(cells, count, symbol, symbols);
}

cell_t* find_value(cell_t* map, const cell_t* key, int32_t code) {
    cell_t* k = find_entry(map, key, code);
    // Answers the value cell of a live entry, or nullptr for a missing or removed key.
    if (!k || removed_q(k + 1)) return nullptr;
    return k + 1;
}

namespace {

// Whether a new entry can go into the free bucket its key's probe found: the
// table need not grow (nor drop removed entries first).
bool room_q(const cell_t* map, const hashtable::free_bucket_t& room) {
    hashtable_t* t = hashtable::record(table_of(map));
    return room.bucket >= 0 && t->occupied < t->bound;
}

// Appends the entry (a prepared key) and indexes it in the free bucket of
// room_q. The caller keeps the series of both cells alive.
void append_in_room(cell_t* map, const cell_t* key, const cell_t* value,
                    const hashtable::free_bucket_t& room) {
    // The pair is built as a local copy before any allocation, so both cells stay intact while the
    // buffer grows.
    cell_t pair[2] = {*key, *value};
    cell::clear_new_line(&pair[0]);
    cell::clear_new_line(&pair[1]);
    node_t block = block_of(map);
    node_t table = table_of(map);
    series_buffer_t* s = alloc::buffer(block);
    uint8_t* at;
    // When 32 bytes are spare, the tail just advances; otherwise alloc_tail_unit grows the buffer
    // and the buffer pointer is fetched again.
    if (s->tail + static_cast<int32_t>(sizeof pair) <= s->size) [[likely]] {
        at = s->tail_ptr();
        s->tail += static_cast<int32_t>(sizeof pair);
    } else {
        at = alloc::alloc_tail_unit(s, static_cast<int32_t>(sizeof pair));
        s = alloc::buffer(block);
    }
    std::memcpy(at, pair, sizeof pair);
    // The key's cell index, two cells before the new tail, goes into the free bucket found by the
    // probe.
    hashtable::enter_map_key(table, room, s->used() / static_cast<int32_t>(sizeof(cell_t)) - 2);
}

}  // namespace

void put_value(cell_t* map, cell_t* key, cell_t* value, bool case_) {
    // value is copied and rooted because the lookup and the key preparation may allocate.
    cell_t v = *value;
    collector::root_cell keep_value(&v);
    hashtable::free_bucket_t room{-1, 0};
    cell_t* found = find_entry(map, key, case_ ? STRICT_EQUAL : EQUAL, &room);
    if (found) {
        // Reviving a removed entry counts it as live again, and the key keeps the form it was
        // first stored in.
        if (removed_q(found + 1)) hashtable::record(table_of(map))->alive++;
        found[1] = v;
        cell::clear_new_line(found + 1);
        return;
    }
    // Only a new key is prepared; the caller's key is left untouched and is named in any error.
    cell_t k = *key;
    collector::root_cell keep_key(&k);
    preprocess_key(&k, key);
    // The key's copy above moves no key to another bucket: a text key's
    // probe still tells where it goes, and its hash need not be made again.
    if (room_q(map, room)) return append_in_room(map, &k, &v, room);
    // Otherwise the general append, which may compact and grow the table, runs, and the value goes
    // at the index it returns.
    int32_t at = append_entry(map, &k);
    entries(block_of(map))[at] = v;
    cell::clear_new_line(entries(block_of(map)) + at);
}

void put_integer(cell_t* map, const cell_t* key, const cell_t* value) {
    node_t table = table_of(map);
    hashtable::free_bucket_t room;
    // Integer keys probe by value alone; a found entry is overwritten, or revived if it was
    // removed.
    if (cell_t* found = hashtable::find_map_integer(table, integer::get(key), &room)) {
        if (removed_q(found + 1)) hashtable::record(table)->alive++;
        found[1] = *value;
        cell::clear_new_line(found + 1);
        return;
    }
    if (!room_q(map, room)) [[unlikely]] {
        // The table grows (and may drop removed entries first): the general way.
        cell_t k = *key, v = *value;
        collector::root_cell keep(&v);
        put_value(map, &k, &v, false);
        return;
    }
    append_in_room(map, key, value, room);  // the caller keeps value's series alive
}

cell_t* extend(cell_t* map, cell_t* block, bool case_) {
    cell_t b = *block;
    collector::root_cell keep(&b);
    int32_t n = block::rs_length_q(&b);
    // An odd cell count raises invalid-arg, since entries come in pairs.
    if (n % 2 != 0) fire(err::invalid_arg, block);
    int32_t head = block::head_index(&b);
    for (int32_t i = 0; i < n; i += 2) {
        // Each key and value is copied out and rooted, since put_value may allocate;
        // check_spec_key makes a bad key blame the argument.
        cell_t k = *block::rs_abs_at(&b, head + i);
        cell_t v = *block::rs_abs_at(&b, head + i + 1);
        collector::root_cell kk(&k);
        collector::root_cell kv(&v);
        check_spec_key(&k);
        put_value(map, &k, &v, case_);
    }
    return map;
}

bool foreach_next(cell_t* map, cell_t* words, int32_t count, int32_t* position) {
    cell_t w = *words;
    cell_t* first = block::rs_head(&w);
    for (int32_t i = 0; i < count; i++) {
        uint8_t t = type_of(first + i);
        // All words are checked before any is set, so a bad word raises before any assignment.
        if (t != TYPE_word && t != TYPE_set_word && t != TYPE_lit_word && t != TYPE_get_word)
            fire(err::invalid_arg, first + i);
    }
    node_t block = block_of(map);
    int32_t total = cell_count(block);
    int32_t p = *position;
    bool set = false;
    for (int32_t i = 0; i < count; i++) {
        while (p < total && removed_q(entries(block) + p + 1 - (p & 1))) p += 2 - (p & 1);
        cell_t value = p < total ? entries(block)[p] : cell_t{TYPE_none, 0, 0, 0};
        collector::root_cell keep(&value);
        if (p < total) {
            // Key cells are handed out as words or as series copies; value cells are given as
            // stored, without their new-line flag.
            if ((p & 1) == 0) hand_out_key(&value);
            cell::clear_new_line(&value);
            p++;
            set = true;
        }
        cell_t word = block::rs_head(&w)[i];
        _context::set(&word, &value);
        // total is read again after each set, so pairs appended during the loop are still visited.
        total = cell_count(block);
    }
    *position = p;
    return set;
}

// --- text --------------------------------------------------------------------------------

int32_t mold_pairs(cell_t* map, cell_t* buffer, mold_options_t how, bool mold) {
    node_t block = block_of(map);
    bool first = true;
    for (int32_t p = 0; p + 1 < cell_count(block); p += 2) {
        if (removed_q(entries(block) + p + 1)) continue;
        if (!first) {
            // Between pairs, form and mold /only write a newline and flat mold writes a space;
            // plain mold instead puts each pair on its own indented line.
            if (!mold || how.only || how.flat) {
                string::append_char(buffer, (mold && how.flat) ? ' ' : '\n');
                how.limit--;
            }
        }
        if (mold && !how.only && !how.flat)
            how.limit = write_indent(buffer, how.indent + 1, how.limit);
        cell_t key = entries(block)[p];
        cell::clear_new_line(&key);
        // A key stored as a set-word reads back from a lit-word as well: the
        // one to write when its set-word text does not load (=: does not).
        if (mold && type_of(&key) == TYPE_set_word &&
            !word::molds_loadably_q(word::symbol_of(&key), TYPE_set_word) &&
            word::molds_loadably_q(word::symbol_of(&key), TYPE_lit_word))
            cell::set_type(&key, TYPE_lit_word);
        how.limit = actions::mold(&key, buffer, how.inner().deeper());
        string::append_char(buffer, ' ');
        how.limit--;
        cell_t value = entries(block)[p + 1];
        cell::clear_new_line(&value);
        how.limit = actions::mold(&value, buffer, how.inner().deeper());
        if (mold && !how.only && !how.flat) {
            string::append_char(buffer, '\n');
            how.limit--;
        }
        first = false;
        // With part set, writing stops after the pair that uses up the limit.
        if (how.part && how.limit <= 0) break;
    }
    return how.limit;
}

int32_t form(cell_t* value, cell_t* buffer, bool part, int32_t limit) {
    // A map already being written is handled by detect_q; the guard marks this block while its
    // pairs are written.
    if (cycles::detect_q(value, buffer, &limit, false)) return limit;
    cycles::guard g(block_of(value));
    return mold_pairs(value, buffer, {.part = part, .limit = limit}, false);
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    if (cycles::detect_q(value, buffer, &how.limit, true)) return how.limit;
    cycles::guard g(block_of(value));
    if (!how.only) {
        string::concatenate_literal(buffer, "#[");
        how.limit -= 2;
        // The newline after #[ appears only when the mold is not flat and the map has live pairs.
        if (!how.flat && table_word(value) > 0) {
            string::append_char(buffer, '\n');
            how.limit--;
        }
    }
    int32_t before = how.limit;
    how.limit = mold_pairs(value, buffer, how, true);
    if (!how.only) {
        // Indentation at the map's own level comes before ] only when pairs were written, indent
        // is at least 1, and the mold is not flat.
        if (before != how.limit && how.indent >= 1 && !how.flat)
            how.limit = write_indent(buffer, how.indent, how.limit);
        string::append_char(buffer, ']');
        how.limit--;
    }
    return how.limit;
}

// --- action entries --------------------------------------------------------------------------

namespace {

cell_t* make_from(cell_t* spec, int32_t type, bool conversion) {
    cell_t* result = stack::arguments;
    switch (type_of(spec)) {
    case TYPE_block:
    case TYPE_paren:
    case TYPE_hash: {
        cell_t b = *spec;
        int32_t n = block::rs_length_q(&b);
        if (n % 2 != 0) fire(err::invalid_arg, spec);
        // Pairs are copied into a fresh node of at least 2 cells with their new-line flags
        // cleared, and make_at then indexes that node in place.
        node_t node = alloc::alloc_cells(std::max(n, 2));
        cell_t* from = block::rs_head(&b);
        cell_t* to = entries(node);
        std::memcpy(to, from, static_cast<size_t>(n) * sizeof(cell_t));
        for (int32_t i = 0; i < n; i++) cell::clear_new_line(to + i);
        alloc::buffer(node)->tail = alloc::buffer(node)->head + n * 16;
        cell_t bc = block_cell(node);
        cell_t m;
        make_at(&m, &bc, 0);
        *result = m;
        return result;
    }
    case TYPE_integer:
    case TYPE_float_: {
        // A size is accepted only by make; to raises bad-to-arg for it.
        if (conversion) integer::fire_bad_to_arg(type, spec);
        int32_t size = size_of(spec);
        if (size < 0) fire(err::out_of_range, spec);
        cell_t m;
        make_at(&m, nullptr, size);
        *result = m;
        return result;
    }
    case TYPE_map: {
        cell_t source = *spec;
        // Making from a map gives a shallow copy with its own block and table.
        return copy(&source, result, nullptr, false, nullptr);
    }
    default: integer::fire_bad_to_arg(type, spec);
    }
}

}  // namespace

cell_t* make(cell_t*, cell_t* spec, int32_t type) { return make_from(spec, type, false); }
cell_t* to(cell_t*, cell_t* spec, int32_t type) { return make_from(spec, type, true); }

cell_t live_block(const cell_t* map, bool keys, bool values) {
    cell_t m = *map;
    collector::root_cell keep_map(&m);
    node_t block = block_of(&m);
    // The block is sized from the live count, two cells per pair for body and at least one.
    int32_t live = table_word(&m);
    bool body = keys && values;
    cell_t out;
    block::make_at(&out, std::max(1, body ? 2 * live : live));
    collector::root_cell keep(&out);
    for (int32_t p = 0; p + 1 < cell_count(block); p += 2) {
        if (removed_q(entries(block) + p + 1)) continue;
        if (keys) {
            cell_t k = entries(block)[p];
            collector::root_cell keep_key(&k);
            hand_out_key(&k);
            // In body form each key carries the new-line flag, and values are added without it.
            if (body) k.header |= FLAG_NEW_LINE;
            block::rs_append(&out, &k);
        }
        if (values) {
            cell_t v = entries(block)[p + 1];
            cell::clear_new_line(&v);
            block::rs_append(&out, &v);
        }
    }
    return out;
}

cell_t* reflect(cell_t* value, int32_t field) {
    int32_t f = symbol::resolve(field);
    auto is = [f](words::id w) {
        return f == symbol::resolve(static_cast<int32_t>(words::symbol_of(w)));
    };
    // field is compared by resolved symbol with words, values and body; words gives keys, values
    // gives values, body gives both, and anything else raises not-done.
    bool keys = is(words::id::words), values = is(words::id::values), body = is(words::id::body);
    if (!keys && !values && !body) fire(err::not_done);
    cell_t out = live_block(value, keys || body, values || body);
    cell_t* result = stack::arguments;
    *result = out;
    return result;
}

cell_t* eval_path(cell_t* parent, cell_t* element, cell_t* value, cell_t*, cell_t*, cell_t*,
                  int32_t, bool case_, bool, bool, bool) {
    // Without a value this is a read that pushes the found value or none; with a value it is a
    // store that returns the value.
    if (!value) {
        cell_t* v = find_value(parent, element, case_ ? STRICT_EQUAL : EQUAL);
        if (!v) return none::push();
        return stack::push(v);
    }
    put_value(parent, element, value, case_);
    return value;
}

int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    if (type_of(value2) != TYPE_map) return -2;
    if (op == actions::cmp::SORT || op == actions::cmp::SORT_CASE) {
        // Node handles never change, unlike buffer addresses: a stable order.
        node_t a = block_of(value1), b = block_of(value2);
        return (a > b) - (a < b);
    }
    // Ordering codes answer -2, and the same block always compares equal.
    if (op >= actions::cmp::LESSER && op <= actions::cmp::GREATER_EQUAL) return -2;
    if (block_of(value1) == block_of(value2)) return 0;
    // Under SAME, only the same block is equal.
    if (op == SAME) return -1;
    // When value1's block is already on the cycle record, the maps count as equal only if value2's
    // is there too.
    if (cycles::find_q(block_of(value1))) return cycles::find_q(block_of(value2)) ? 0 : -1;
    int32_t n1 = table_word(value1), n2 = table_word(value2);
    // Different live counts answer 1 for the equality-like codes and are ordered by count
    // otherwise.
    if (n1 != n2) {
        if (op == EQUAL || op == actions::cmp::NOT_EQUAL || op == STRICT_EQUAL ||
            op == actions::cmp::FIND)
            return 1;
        return n1 < n2 ? -1 : 1;
    }
    if (n1 == 0) return 0;
    cell_t m1 = *value1, m2 = *value2;
    cycles::guard g1(block_of(&m1));
    cycles::guard g2(block_of(&m2));
    node_t block = block_of(&m1);
    for (int32_t p = 0; p + 1 < cell_count(block); p += 2) {
        if (removed_q(entries(block) + p + 1)) continue;
        cell_t key = entries(block)[p];
        cell_t val = entries(block)[p + 1];
        // Strict comparison needs each key of value1 found strictly in value2 with a strictly
        // equal value.
        if (op == STRICT_EQUAL) {
            cell_t* other = find_value(&m2, &key, STRICT_EQUAL);
            if (!other) return 1;
            cell_t ov = *other;
            if (actions::compare_value(&val, &ov, STRICT_EQUAL) != 0) return 1;
            continue;
        }
        // Otherwise a key matches when any live entry get_next yields for it in value2 holds a
        // value equal under op, with NOT_EQUAL tested as EQUAL.
        bool matched = false;
        int32_t bucket = -1, start = 0, step = 0;
        while (cell_t* k = hashtable::get_next(table_of(&m2), &key, &bucket, &start, &step)) {
            if (removed_q(k + 1)) continue;
            cell_t ov = k[1];
            if (actions::compare_value(&val, &ov, op == actions::cmp::NOT_EQUAL ? EQUAL : op) ==
                0) {
                matched = true;
                break;
            }
        }
        if (!matched) return 1;
    }
    return 0;
}

cell_t* clear(cell_t* value) {
    // Both the index and the block are emptied in place; the block and table nodes stay the same.
    hashtable::clear(table_of(value));
    series_buffer_t* s = alloc::buffer(block_of(value));
    s->tail = s->head;
    return value;
}

cell_t* copy(cell_t* value, cell_t* result, cell_t*, bool deep, cell_t* types) {
    cell_t source = *value;
    node_t from = block_of(&source);
    // A deep copy of a map already on the cycle record raises no-cycle.
    if (deep && cycles::find_q(from)) fire(err::no_cycle);
    node_t block = alloc::copy_series(alloc::buffer(from));
    collector::root_node keep(block);
    // For deep or typed copies, copy_nested copies the nested series in the new block while the
    // source is guarded.
    if (deep || types) {
        cycles::guard g(from);
        cell_t bc = block_cell(block);
        block::copy_nested(&bc, 0, cell_count(block), 1, deep, types);
    }
    // The table is copied and pointed at the new block.
    node_t table = hashtable::copy(table_of(&source), block);
    return write_map(result, block, table);
}

cell_t* find(cell_t* series, cell_t* value, const find_options_t& how) {
    cell_t* k = find_entry(series, value, how.same ? SAME : how.case_ ? STRICT_EQUAL : EQUAL);
    if (!k || removed_q(k + 1)) return none::push();
    cell_t* key = stack::push(k);
    // The found key is pushed and handed out, so a stored set-word comes back as a word.
    hand_out_key(key);
    return key;
}

cell_t* select(cell_t* series, cell_t* value, const select_options_t& how) {
    cell_t* v = find_value(series, value, how.same ? SAME : how.case_ ? STRICT_EQUAL : EQUAL);
    if (!v) return none::push();
    return stack::push(v);
}

int32_t length_q(cell_t* value) { return table_word(value); }

cell_t* put(cell_t* series, cell_t* key, cell_t* value, bool case_) {
    put_value(series, key, value, case_);
    return value;
}

cell_t* remove(cell_t* series, cell_t*, cell_t* key) {
    if (!key) fire(err::missing_arg);
    // Found the way put and select find keys, so whatever can be put can be removed.
    cell_t* k = find_entry(series, key, EQUAL);
    // Only a live entry is deleted; removing a missing or removed key leaves the map unchanged.
    if (k && !removed_q(k + 1)) hashtable::delete_(table_of(series), k);
    return series;
}

void init() {
    datatype::record_t r(TYPE_map, 0, "map!");
    r.own<ACT_make>(make);
    r.own<ACT_reflect>(reflect);
    r.own<ACT_to>(to);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_eval_path>(eval_path);
    r.own<ACT_compare>(compare);
    r.own<ACT_clear>(clear);
    r.own<ACT_copy>(copy);
    r.own<ACT_find>(find);
    r.own<ACT_length_q>(length_q);
    r.own<ACT_put>(put);
    r.own<ACT_remove>(remove);
    r.own<ACT_select>(select);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::map
