// The reads and sets of paths that need no walk (each element a block by an
// integer or a get-word, an object by a field, a map by a key of a word,
// a text, an integer or a char), shared
// by the path walk's fast path and the plans' path nodes, which must reach
// exactly the same values.
#pragma once

#include <cstdint>

#include "datatypes/actions.h"
#include "datatypes/context.h"
#include "datatypes/integer.h"
#include "datatypes/map.h"
#include "datatypes/object.h"
#include "datatypes/object_quiet_change.h"
#include "datatypes/series.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/unset.h"
#include "datatypes/word.h"
#include "interpreter/field_cache.h"
#include "interpreter/interpreter.h"
#include "runtime/cell.h"
#include "runtime/hashtable.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::interpreter {

// Whether the word sel, an element of a path, names a field of the object
// obj; binds it to that field then, as the object's path action does. Bound
// to obj's field it answers at once; any other binding (another object of
// obj's shape, or a path cell meeting objects of several shapes in turn) is
// rebind_field's, out of line.
[[gnu::always_inline]] inline bool field_of(cell_t* sel, const cell_t* obj) {
    if (type_of(sel) != TYPE_word) return false;
    node_t bound = sel->data1;
    if (static_cast<int32_t>(sel->data3) >= 0 && bound != 0) [[likely]] {
        if (bound == obj->data1) return true;
        // Another object of obj's shape (a sort comparator's a/name over
        // the records): the index holds, only the object changes.
        if (_context::table_of(bound) == _context::table_of(obj->data1)) [[likely]] {
            sel->data1 = obj->data1;
            return true;
        }
    }
    return rebind_field(sel, obj);
}

// The value of the word w when it has one in place, nullptr where reading
// it would raise (unbound, not in its context, its frame gone): the walk
// raises it then.
[[gnu::always_inline]] inline const cell_t* word_in_place(const cell_t* w) {
    auto index = static_cast<int32_t>(w->data3);
    node_t ctx = w->data1;
    if (index < 0 || ctx == 0) [[unlikely]]
        return nullptr;
    // _context::get's own steps once the checks above are made: a call of
    // it would make them again on every path read.
    const cell_t* c = _context::cell_of(ctx);
    if (!(c->header & _context::FLAG_ON_STACK)) [[likely]]
        return alloc::buffer(c->data2)->head_cell() + index;
    if (c->data2 == 0) [[unlikely]]
        return nullptr;
    return stack::cell_at(c->data2) + index;
}

// The word a get-word element of a path holds, nullptr when it holds
// anything else or has no value in place: a map's key or an object's field
// named that way.
[[gnu::always_inline]] inline const cell_t* held_word(const cell_t* sel) {
    const cell_t* w = word_in_place(sel);
    return w != nullptr && type_of(w) == TYPE_word ? w : nullptr;
}

// The index of the field of the object obj that the path element sel names:
// a word (bound to that field then, field_of) or a get-word holding a word,
// which is the variable's value and so is left unbound, as the walk leaves
// its copy; -1 when none (the walk reports it).
[[gnu::always_inline]] inline int32_t element_field(cell_t* sel, const cell_t* obj) {
    if (type_of(sel) != TYPE_get_word)
        return field_of(sel, obj) ? static_cast<int32_t>(sel->data3) : -1;
    const cell_t* w = held_word(sel);
    if (w == nullptr) return -1;
    auto index = static_cast<int32_t>(w->data3);
    if (w->data1 == obj->data1 && index >= 0) return index;
    return field_index_of(obj->data1, word::symbol_of(w));
}

// The text key a get-word element of a path holds (string!, file!, url!,
// tag!, email!, ref!), nullptr for any other.
[[gnu::always_inline]] inline const cell_t* held_text(const cell_t* sel) {
    if (type_of(sel) != TYPE_get_word) return nullptr;
    const cell_t* t = word_in_place(sel);
    return t != nullptr && string::any_string_q(type_of(t)) ? t : nullptr;
}

// The word key the path element sel gives a map (a word, or a get-word
// holding one), nullptr for any other.
[[gnu::always_inline]] inline const cell_t* element_key(const cell_t* sel) {
    uint8_t st = type_of(sel);
    if (st == TYPE_word) return sel;
    return st == TYPE_get_word ? held_word(sel) : nullptr;
}

// map::find_word_entry for the word key: a small map's scan made here, as
// word_entry makes it, with no call (a sort comparator's a/date = b/date
// reads four keys a comparison), for a symbol with case variants by the
// scan alone. A symbol with no case variants is tried first at the place
// it was last found (map::key_places): the map holds that symbol's key
// once, so a key of it met anywhere is the one the scan finds.
[[gnu::always_inline]] inline cell_t* path_word_entry(const cell_t* map, const cell_t* key) {
    auto symbol = static_cast<int32_t>(key->data2);
    series_buffer_t* b = alloc::buffer(map::block_of(map));
    int32_t count = b->used() >> 4;
    if (count <= 2 * map::SCAN_ENTRIES && !interpreter::general_path_only && symbol::ready_q())
        [[likely]] {
        map::count_lookup(map::word_key_scans);
        const cell_t* symbols = symbol::cell_of(1);
        if (!symbol::variants_q(symbols + symbol - 1)) [[likely]] {
            cell_t* cells = b->head_cell();
            uint8_t& place = map::key_places[static_cast<uint32_t>(symbol) % map::KEY_PLACES];
            if (place < count && cells[place].data2 == static_cast<uint32_t>(symbol) &&
                type_of(cells + place) == TYPE_set_word)
                return cells + place;
            cell_t* found = map::scan_symbol(cells, count, symbol);
            if (found != nullptr) place = static_cast<uint8_t>(found - cells);
            return found;
        }
        return map::scan_variants_apart(b->head_cell(), count, symbol, symbols);
    }
    return map::find_word_entry(map, key);
}

// element_entry for an element that is no word and no get-word holding a
// text: a text (a paren's value), an integer or a char, or a get-word
// holding an integer or a char (counts by rank, tallies by letter), each
// found by its kind's own probe, as select finds it; out of the get-word's
// lines. Equal integers, and equal chars, are equal under every comparison
// code, and a map holds each once.
[[gnu::noinline]] inline cell_t* other_element_entry(const cell_t* map, const cell_t* sel,
                                                     bool* keyed) {
    if (interpreter::general_path_only) return nullptr;
    if (type_of(sel) == TYPE_get_word) {
        sel = word_in_place(sel);
        if (sel == nullptr) return nullptr;
    }
    uint8_t t = type_of(sel);
    if (t == TYPE_integer) {
        *keyed = true;
        map::count_lookup(map::integer_key_probes);
        return hashtable::find_map_integer(map::table_of(map), integer::get(sel), nullptr);
    }
    if (t == TYPE_char_) {
        *keyed = true;
        map::count_lookup(map::char_key_probes);
        return hashtable::find_map_char(map::table_of(map), sel->data2, nullptr);
    }
    if (!string::any_string_q(t)) return nullptr;
    *keyed = true;
    return map::find_text_entry(map, sel);
}

// The key cell of the map's entry the path element sel names (removed or
// not), or nullptr when there is none or the element is no key read in
// place (a word, a text, an integer or a char, or a get-word holding one);
// *keyed tells which. A text stands as the element where a paren gave it.
[[gnu::always_inline]] inline cell_t* element_entry(const cell_t* map, const cell_t* sel,
                                                    bool* keyed) {
    if (const cell_t* key = element_key(sel)) {
        *keyed = true;
        return path_word_entry(map, key);
    }
    const cell_t* text = held_text(sel);
    if (text == nullptr) [[unlikely]]
        return other_element_entry(map, sel, keyed);
    if (interpreter::general_path_only) return nullptr;
    *keyed = true;
    return map::find_text_entry(map, text);
}

// The cell the path element sel reaches in v with nothing run: a block by
// an integer or by a get-word holding one, an object by its field, a map by
// a word, text, integer or char key (named in the path or held by a
// get-word); nullptr when
// the walk must take it (any other element or container, an unset field, a
// removed map entry met first).
[[gnu::always_inline]] inline const cell_t* step_in_place(const cell_t* v, cell_t* sel) {
    uint8_t vt = type_of(v), st = type_of(sel);
    if (vt == TYPE_block) {
        if (st == TYPE_integer) return actions::pick_inline(v, integer::get(sel));
        if (st != TYPE_get_word) return nullptr;
        const cell_t* k = word_in_place(sel);
        if (k == nullptr || type_of(k) != TYPE_integer) return nullptr;
        return actions::pick_inline(v, integer::get(k));
    }
    if (vt == TYPE_object) {
        int32_t index = element_field(sel, v);
        if (index < 0) return nullptr;  // the action reports it
        const cell_t* r = _context::value_at(v->data1, index);
        if (r == nullptr || type_of(r) == TYPE_unset) return nullptr;  // the action reports it
        return r;
    }
    if (vt != TYPE_map) return nullptr;
    bool keyed = false;
    const cell_t* k = element_entry(v, sel, &keyed);
    if (!keyed) return nullptr;
    if (k == nullptr) return &none_value;
    return k[1].header != 0 ? k + 1 : nullptr;
}

// Whether a value reached by a path is one the walk would call.
[[gnu::always_inline]] inline bool callable_q(const cell_t* r) {
    uint8_t rt = type_of(r);
    return rt == TYPE_native || rt == TYPE_action || rt == TYPE_function || rt == TYPE_routine;
}

// The container the first count - 1 elements of the path at cells (its
// head word first, count at least 2) reach with nothing run, each step
// step_in_place's; nullptr when the walk must take them. A value the walk
// would call met on the way is no container: the next step refuses it.
// Valid until the next allocation.
[[gnu::always_inline]] inline const cell_t* prefix_in_place(cell_t* cells, int32_t count) {
    if (type_of(cells) != TYPE_word) return nullptr;
    const cell_t* v = word_in_place(cells);
    for (int32_t k = 1; v != nullptr && k < count - 1; k++) v = step_in_place(v, cells + k);
    return v;
}

// The value a get of the path of count elements at cells reaches without
// any call, nullptr when the general walk is needed (a callable, an unset
// field, any other form). Valid until the next allocation.
[[gnu::always_inline]] inline const cell_t* read_in_place(cell_t* cells, int32_t count) {
    const cell_t* v = prefix_in_place(cells, count);
    if (v == nullptr) return nullptr;
    const cell_t* r = step_in_place(v, cells + count - 1);
    if (r == nullptr || callable_q(r)) return nullptr;
    return r;
}

// The part of v, a value held whole in its cell (a date, a time, a pair, a
// tuple), that the path element sel names (an integer or a word, or a
// get-word holding one), or the character of a string! at an integer,
// computed into out as its type's path action computes it; false where
// that action must answer (it raises then), for any other value, and with
// ZUV_NO_FAST_PATHS.
[[gnu::noinline]] bool scalar_part(const cell_t* v, const cell_t* sel, cell_t* out);

// The last step of read_value_in_place: the value the element sel reaches
// in v, a part computed into out included; nullptr where the walk must
// take it.
[[gnu::always_inline]] inline const cell_t* last_step_in_place(const cell_t* v, cell_t* sel,
                                                               cell_t* out) {
    const cell_t* r = step_in_place(v, sel);
    if (r == nullptr) [[unlikely]] {
        // Asked first here so that a refused step on a block or an object
        // (a paren element) does not pay for the call.
        uint8_t t = type_of(v);
        bool part = t == TYPE_date || t == TYPE_time || t == TYPE_pair || t == TYPE_tuple ||
                    t == TYPE_string;
        return part && scalar_part(v, sel, out) ? out : nullptr;
    }
    if (callable_q(r)) return nullptr;
    return r;
}

// read_in_place, a part of a value held whole in its cell or a string's
// character included: that part is computed into out, and out given back.
[[gnu::always_inline]] inline const cell_t* read_value_in_place(cell_t* cells, int32_t count,
                                                                cell_t* out) {
    const cell_t* v = prefix_in_place(cells, count);
    if (v == nullptr) return nullptr;
    return last_step_in_place(v, cells + count - 1, out);
}

// The cells and length of the path cell path from its head, nullptr when it
// has fewer than two elements.
[[gnu::always_inline]] inline cell_t* path_cells(const cell_t* path, int32_t* count) {
    series_buffer_t* s = alloc::buffer(path->data2);
    auto h = static_cast<int32_t>(path->data1);
    *count = static_cast<int32_t>(s->used() >> 4) - h;
    if (h < 0 || *count < 2) [[unlikely]]
        return nullptr;
    return s->head_cell() + h;
}

// read_in_place for the path cell path.
[[gnu::always_inline]] inline const cell_t* read_path_in_place(const cell_t* path) {
    int32_t count;
    cell_t* cells = path_cells(path, &count);
    return cells == nullptr ? nullptr : read_in_place(cells, count);
}

// read_value_in_place for the path cell path.
[[gnu::always_inline]] inline const cell_t* read_path_value(const cell_t* path, cell_t* out) {
    int32_t count;
    cell_t* cells = path_cells(path, &count);
    return cells == nullptr ? nullptr : read_value_in_place(cells, count, out);
}

// The store of a set-path's last element sel, an integer or a get-word
// holding one, into the block v, as the poke the walk makes does, when the
// cell is inside the block and the block tells no one of its changes (its
// owner or the plans' stamp: the action's); whether it was done. An index
// outside is the action's error.
[[gnu::always_inline]] inline bool poke_in_place(const cell_t* v, const cell_t* sel,
                                                 const cell_t* value) {
    if (type_of(sel) == TYPE_get_word) sel = word_in_place(sel);
    if (sel == nullptr || type_of(sel) != TYPE_integer || series::owned_q(v)) return false;
    int32_t k = integer::get(sel);
    int64_t at = int64_t{static_cast<int32_t>(v->data1)} + k + (k < 0 ? 0 : -1);
    series_buffer_t* b = alloc::buffer(v->data2);
    if (k == 0 || at < 0 || at >= static_cast<int64_t>(b->used() >> 4)) return false;
    copy_cell(value, b->head_cell() + at);
    return true;
}

// The set of a part of a date, time, pair or tuple, the value the path of
// count elements at cells reaches before its last, to value, as the walk
// sets it and stores the changed value back: done in the cell that holds
// it, when that is the head word's variable (not an object's field, whose
// change handler would hear it) or a cell of a block that tells no one of
// its changes, and the type's path action would raise nothing; whether it
// was done. Never with ZUV_NO_FAST_PATHS.
[[gnu::noinline]] bool set_part_in_place(cell_t* cells, int32_t count, const cell_t* value);

// The last step of write_in_place: the store of value through the element
// sel into v, the container the elements before it reached.
[[gnu::always_inline]] inline bool write_step_in_place(const cell_t* v, cell_t* sel,
                                                       const cell_t* value) {
    uint8_t vt = type_of(v);
    if (vt == TYPE_block) return poke_in_place(v, sel, value);
    if (vt == TYPE_map) {
        // A key the map holds takes the value in place, as put does; a new
        // key (the entry appended, the table maybe grown) takes the walk.
        bool keyed = false;
        cell_t* k = element_entry(v, sel, &keyed);
        if (k == nullptr || k[1].header == 0) return false;
        k[1] = *value;
        cell::clear_new_line(k + 1);
        return true;
    }
    if (vt != TYPE_object) return false;
    bool heard = object::record_of(v) != 0;
    if (heard && !object::quiet_handler_q(v)) return false;
    int32_t index = element_field(sel, v);
    if (index < 0) return false;
    const cell_t* name = type_of(sel) == TYPE_get_word ? held_word(sel) : sel;
    // The object action refuses self; the word is seldom a field.
    if (symbol::resolve(word::symbol_of(name)) ==
        symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::self))))
        return false;
    cell_t obj = *v;
    node_t ctx = obj.data1;
    // Marking may allocate: the value is stored from a copy.
    cell_t stored = *value;
    _context::mark_set(ctx, index);
    cell_t* slot = _context::value_at(ctx, index);
    cell_t old = *slot;
    *slot = stored;
    // An object that hears its sets: only one whose handler would do
    // nothing with this set (asked once the value is in, as the handler
    // would see it) keeps the store; any other gets its field back, and
    // the walk stores it again and calls the handler.
    if (heard && !object::quiet_set_q(&obj, index)) [[unlikely]] {
        *_context::value_at(ctx, index) = old;
        return false;
    }
    return true;
}

// A set of the path of count elements at cells to value (a set-path's, the
// first argument of its frame in the interpreter's run), its last element a
// field of an object without change handlers or whose handler would do
// nothing with the set (object_quiet_change.h), a word key a map holds, or a
// cell inside a block that tells no one of its changes (not owned, not
// planned), the elements before it read as read_in_place reads them:
// whether it was done. The general walk does the rest, handlers and errors
// included. (The walk tells the container's owner of the change only for
// containers of other types.)
[[gnu::always_inline]] inline bool write_in_place(cell_t* cells, int32_t count,
                                                  const cell_t* value) {
    const cell_t* v = prefix_in_place(cells, count);
    if (v == nullptr) return false;
    if (write_step_in_place(v, cells + count - 1, value)) [[likely]]
        return true;
    uint8_t t = type_of(v);
    return (t == TYPE_pair || t == TYPE_tuple || t == TYPE_time || t == TYPE_date) &&
           set_part_in_place(cells, count, value);
}

// write_in_place for the set-path cell path.
inline bool write_path_in_place(const cell_t* path, const cell_t* value) {
    int32_t count;
    cell_t* cells = path_cells(path, &count);
    return cells != nullptr && write_in_place(cells, count, value);
}

}  // namespace zuv::interpreter
