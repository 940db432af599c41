// Path evaluation: the head word's value, then each element applied to the
// value reached so far through its datatype's path-access action. A function
// met on the way (outside get and set mode) is called with the remaining
// elements as its refinements.
//
// The walk keeps the parent, the grandparent and the owner item in cells
// pushed on the argument stack, so that they stay alive and in place while
// paren elements run arbitrary code; the path itself is re-read by index
// after every call. After a paren the parent is found again where it came
// from (the head word, a cell of the grandparent series, a field of the
// grandparent object), since the paren may have changed it.
//
// Path-access actions leave computed results (a pick past the tail, a
// character of a string) in stack::arguments, as actions do in their own
// frame. The walk runs inside someone else's frame, so it points
// stack::arguments at a scratch cell of its own around each call: the
// caller's first argument (a set-word's word, a native's argument) is never
// overwritten.
//
// Fast path: a get of word/integer on a block or word/word on an object,
// and a set of word/word on an object without change handlers, the forms
// loops use most, are done in place without pushing anything; so is a get
// of a part of a date, time, pair or tuple (d/year, p/x), computed as its
// type's path action computes it. An object
// field element keeps the binding the object's path action gives it
// (written back into the path), so the next walk finds the field by index;
// objects that share one shape (one symbols table) have every field at the
// same index, so the binding serves each object of the shape: the element
// is bound to the object met, as the action would have.
#include <cstring>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/datatype.h"
#include "datatypes/date.h"
#include "datatypes/hash_type.h"
#include "datatypes/object.h"
#include "datatypes/pair.h"
#include "datatypes/registry.h"
#include "datatypes/series.h"
#include "datatypes/symbol.h"
#include "datatypes/time.h"
#include "datatypes/tuple.h"
#include "datatypes/unset.h"
#include "datatypes/word.h"
#include "interpreter/fast_ops.h"
#include "interpreter/interpreter.h"
#include "interpreter/path_fields.h"
#include "interpreter/plans/plans.h"
#include "runtime/collector.h"
#include "runtime/exits.h"
#include "runtime/fire.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::interpreter {

namespace {

inline bool callable_q(uint8_t t) {
    return t == TYPE_native || t == TYPE_action || t == TYPE_function || t == TYPE_routine;
}

// The error of a parent with no path action, thrown (fire) or, from the
// walk, left pending where a plain try takes it (fire_or_pend).
template <auto raise>
[[gnu::cold]] void raise_bad_path_type(const cell_t* path, const cell_t* parent, int32_t element) {
    cell_t p = *path;
    cell_t type;
    datatype::make_at(&type, type_of(parent));
    cell_t* cut = block::clone(&p, false, false);
    block::truncate_at(cut, element);
    cell_t c = *cut;
    raise(err::bad_path_type, &p, &type, &c);
}

// Values held whole in their cell whose parts a path sets (a pair's x, a
// date's year): the set changes a copy, which goes back where it came from.
inline bool part_holder_q(uint8_t t) {
    return t == TYPE_pair || t == TYPE_tuple || t == TYPE_date || t == TYPE_time ||
           t == TYPE_point2d || t == TYPE_point3d;
}

// How the current parent can be found again after a paren element.
// keyed: a value a map, image!, error! or a block's select by a key handed
// out as a copy, found again by its key.
enum class origin : uint8_t { head_word, series_cell, object_field, keyed, lost };

// Where the cell r, just reached from parent, lives: a cell of parent's
// series or a field of parent's object (index in *at), else lost.
origin locate(const cell_t* parent, const cell_t* r, int32_t* at) {
    uint8_t t = type_of(parent);
    if (series::block_kind_q(t)) {
        series_buffer_t* s = alloc::buffer(parent->data2);
        if (r >= s->head_cell() && r < s->tail_cell()) {
            *at = static_cast<int32_t>(r - s->head_cell());
            return origin::series_cell;
        }
    } else if (t == TYPE_object) {
        node_t ctx = parent->data1;
        cell_t* first = _context::value_at(ctx, 0);
        int32_t count = _context::word_count(ctx);
        if (first != nullptr && r >= first && r < first + count) {
            *at = static_cast<int32_t>(r - first);
            return origin::object_field;
        }
    }
    // A block's select by a key other than a word (a text, a number) hands
    // out a copy, as a map's does: the value is set back by its key.
    if (series::block_kind_q(t) || t == TYPE_map || t == TYPE_image || t == TYPE_error)
        return origin::keyed;
    return origin::lost;
}

// A set of a part of a value held in its cell (a date's year, a pair's x, a
// tuple's byte) changed the parent, which is a copy: the changed value goes
// back where the parent was read from. A parent computed on the way from a
// date (its time, zone or date) has no home of its own: the walk sets it
// back into the date and stores that instead.
//
// Putting it back is a store like any other: an object's field tells its
// change handler (old and new value), a cell of a block tells the block's
// owner as a poke does and keeps a hash!'s index true.
void store_back(const cell_t* parent, origin from, int32_t at, const cell_t* gparent,
                const cell_t* head_word) {
    cell_t now = *parent;
    // Where the value sits, not what it is.
    auto placed = [&now](const cell_t* home) {
        cell_t v = now;
        v.header = (v.header & ~FLAG_NEW_LINE) | (home->header & FLAG_NEW_LINE);
        return v;
    };
    switch (from) {
    case origin::head_word: {
        cell_t word = *head_word;
        cell_t* home = _context::get(&word);
        cell_t v = placed(home);
        node_t ctx = word.data1;
        if (ctx != 0 && _context::kind_of(_context::cell_of(ctx)) == _context::KIND_OBJECT)
            _context::set_in(&word, &v, ctx, true);
        else *home = v;
        return;
    }
    case origin::series_cell: {
        if (!series::block_kind_q(type_of(gparent)) || at >= block::abs_length(gparent)) return;
        cell_t self = *gparent;
        bool owned = series::owned_q(&self);
        if (owned) series::owner_signal(&self, series::change_word::poke, &now, at, 1);
        // The handler may have cut the block.
        if (at >= block::abs_length(&self)) return;
        cell_t* home = block::rs_abs_at(&self, at);
        *home = placed(home);
        if (hash_type::hashed_q(&self)) hash_type::cells_replaced(&self, at, 1);
        if (owned) series::owner_signal(&self, series::change_word::poked, &now, at, 1);
        return;
    }
    case origin::object_field: {
        if (type_of(gparent) != TYPE_object) return;
        cell_t obj = *gparent;
        node_t ctx = obj.data1;
        if (_context::value_at(ctx, at) == nullptr) return;
        _context::mark_set(ctx, at);
        cell_t* home = _context::value_at(ctx, at);
        cell_t old = *home;
        *home = placed(home);
        obj.data3 = object::record_of(&obj);
        if (obj.data3 == 0) return;
        cell_t w = _context::field_word(ctx, at);
        cell::set_type(&w, TYPE_word);
        object::fire_on_set(&obj, &w, &old, &now);
        return;
    }
    default: return;
    }
}

// The general walk (kept out of eval_path so that the fast path stays a small
// function without the walk's stack frame).
[[gnu::noinline]] int32_t walk_path(const cell_t* path, const cell_t* code, int32_t pos,
                                    int32_t end, bool set, bool get, bool push, bool case_) {
    cell_t p = *path;
    // The code may drop the path while it runs (an argument or a change
    // handler that clears the block), and the walk still reads it.
    collector::root_cell keep_path(&p);
    int32_t head = block::head_index(&p);
    int32_t n = block::abs_length(&p);
    if (head < 0) head = 0;
    if (head >= n) fire(err::empty_path);
    if (tracing) [[unlikely]]
        fire_event(event::ENTER, &p, head, nullptr, nullptr);

    cell_t first = *block::rs_abs_at(&p, head);
    if (tracing) [[unlikely]]
        fire_event(event::FETCH, &p, head, nullptr, &first);
    if (type_of(&first) != TYPE_word) fire(err::word_first, &p);
    const cell_t* v = _context::get(&first);
    uint8_t vt = type_of(v);
    if (vt == TYPE_unset) fire(err::unset_path, &p, &first);
    if (callable_q(vt)) {
        if (set) fire(err::invalid_path_set, &p);
        if (get) fire(err::invalid_path_get, &p);
        pos = eval_code(v, code, pos + 1, end, push, -1, false, &p, head + 1);
        if (exits::pending) return pos;
        if (tracing) [[unlikely]]
            fire_event(event::EXIT, &p, n, nullptr, push ? stack::top() : stack::arguments);
        return pos;
    }
    if (tracing) [[unlikely]] {
        fire_event(event::PUSH, &p, head, nullptr, v);
        // The tracer may have moved the context's values.
        v = _context::get(&first);
    }

    // In set mode the value to store is the first argument of the set-path's frame.
    cell_t* value = set ? stack::arguments : nullptr;
    cell_t* saved_top = stack::top_slot;
    cell_t* parent = stack::push(v);
    cell_t* gparent = stack::push(&none_value);
    cell_t* item = stack::push(&first);
    // In set mode, the grandparent's own container and the element that led
    // from the grandparent to the last parent (for a part of a date's time).
    cell_t* ggparent = stack::push(&none_value);
    cell_t* outer = stack::push(&none_value);
    cell_t* scratch = stack::push(&none_value);
    // In set mode, the element that led to the grandparent (its key when it
    // came from a map or hash!). Held outside the argument stack, whose use
    // a walk keeps as small as it was: a deep recursion through paths runs
    // out where it did.
    cell_t gitem_cell = none_value;
    collector::root_cell keep_gitem(&gitem_cell);
    cell_t* gitem = &gitem_cell;
    // A head word of an object's context makes that object the grandparent
    // (the owner told of changes made through the path).
    if (first.data1 != 0 && first.data1 != _context::global_node &&
        _context::kind_of(_context::cell_of(first.data1)) == _context::KIND_OBJECT) {
        cell_t self = *_context::get_self_value(first.data1);
        if (type_of(&self) == TYPE_object) *gparent = self;
    }
    origin from = origin::head_word;
    int32_t from_index = 0;
    origin gfrom = origin::lost;
    int32_t gfrom_index = 0;

    for (int32_t k = head + 1; k < n; k++) {
        cell_t element = *block::rs_abs_at(&p, k);
        if (tracing) [[unlikely]]
            fire_event(event::FETCH, &p, k, nullptr, &element);
        uint8_t et = type_of(&element);
        if (et == TYPE_get_word) {
            element = *_context::get(&element);
        } else if (et == TYPE_paren) {
            eval(&element, false);
            if (exits::pending) return pos;
            element = *stack::top();
            stack::pop(1);
            // The paren may have changed what the parent came from.
            switch (from) {
            case origin::head_word: {
                const cell_t* again = _context::get(&first);
                if (type_of(again) != TYPE_unset) *parent = *again;
                break;
            }
            case origin::series_cell:
                if (from_index < block::abs_length(gparent))
                    *parent = *block::rs_abs_at(gparent, from_index);
                break;
            case origin::object_field:
                if (const cell_t* f = _context::value_at(gparent->data1, from_index)) *parent = *f;
                break;
            default: break;
            }
            n = block::abs_length(&p);
        }
        if (tracing) [[unlikely]]
            fire_event(event::PUSH, &p, k, nullptr, &element);
        // The walk's errors and an object's are left pending for a plain
        // try: every caller of the walk returns at once on a pending exit,
        // as after a paren element's.
        if (type_of(&element) == TYPE_unset) [[unlikely]] {
            fire_or_pend(err::invalid_path, &p, &element);
            return pos;
        }
        uint8_t pt = type_of(parent);
        if (type_action_table[(pt << 8) + ACT_eval_path - 1] == nullptr) [[unlikely]] {
            raise_bad_path_type<fire_or_pend>(&p, parent, k);
            return pos;
        }
        bool last = k == n - 1;
        uint8_t gt = type_of(gparent);
        bool owned =
            set && last && k - head >= 2 &&
            (series::block_kind_q(gt) || (gt == TYPE_object && object::record_of(gparent) != 0));
        bool paren_next = k + 1 < n && type_of(block::rs_abs_at(&p, k + 1)) == TYPE_paren;

        // A block's element set outside its range: the error its poke raises
        // before anything else.
        if (set && last && type_of(&element) == TYPE_integer &&
            type_action_table[(pt << 8) + ACT_eval_path - 1] ==
                reinterpret_cast<action_entry_t>(&block::eval_path) &&
            series::poke_out_of_range_q(parent, static_cast<int32_t>(element.data2))) [[unlikely]] {
            fire_or_pend(err::out_of_range, &element);
            return pos;
        }
        cell_t before = *parent;
        cell_t* callers = stack::arguments;
        stack::arguments = scratch;
        cell_t* r =
            pt == TYPE_object
                ? object::path_step_or_pend(parent, &element, last ? value : nullptr, &p, get, last)
                : actions::eval_path(parent, &element, last ? value : nullptr, &p, gparent, item,
                                     k - 1 - head, case_, get, last, owned);
        // The frames are unrolled: the arguments base is the try's now.
        if (r == nullptr) [[unlikely]]
            return pos;
        stack::arguments = callers;
        // A part set on a value held in its cell is a store of the whole
        // value, as its set-word would be, changed or not.
        if (set && last &&
            (part_holder_q(pt) || std::memcmp(&before, parent, sizeof before) != 0)) {
            // A map, hash!, image! or error! handed out a copy: the changed
            // value is set again by the key it was read with, as a set-path
            // to it would.
            auto put_keyed = [&](const cell_t* home, const cell_t* key, cell_t* changed) {
                cell_t h = *home, by = *key;
                stack::arguments = scratch;
                actions::eval_path(&h, &by, changed, &p, nullptr, nullptr, 0, case_, false, true,
                                   false);
                stack::arguments = callers;
            };
            if (from == origin::lost && type_of(gparent) == TYPE_date && k - head >= 2) {
                cell_t g = *gparent;
                stack::arguments = scratch;
                actions::eval_path(&g, outer, parent, &p, ggparent, item, k - 2 - head, case_,
                                   false, true, false);
                stack::arguments = callers;
                if (gfrom == origin::keyed) put_keyed(ggparent, gitem, &g);
                else store_back(&g, gfrom, gfrom_index, ggparent, &first);
            } else if (from == origin::keyed) {
                put_keyed(gparent, item, parent);
            } else {
                store_back(parent, from, from_index, gparent, &first);
            }
        }
        cell_t reached = *r;
        if (set && k == n - 2) {
            gfrom = from;
            gfrom_index = from_index;
            *ggparent = *gparent;
            *outer = element;
            *gitem = *item;
        }
        // store_back needs to know where the last two elements' parents came from.
        if (paren_next || (set && k >= n - 3)) from = locate(parent, r, &from_index);

        if (pt == TYPE_object && et == TYPE_word) {
            // Keep the field's binding in the path for the next walk.
            cell_t* pc = block::rs_abs_at(&p, k);
            if (type_of(pc) == TYPE_word && pc->data2 == element.data2) {
                pc->data1 = element.data1;
                pc->data3 = element.data3;
            }
        }
        if (!get && !set && callable_q(type_of(&reached))) {
            cell_t* slot = stack::top_slot;
            pos = eval_code(&reached, code, pos + 1, end, true, -1, false, &p, k + 1);
            if (exits::pending) return pos;
            cell_t result = *slot;
            stack::top_slot = saved_top;
            if (push) stack::push(&result);
            else stack::set_last_keep(&result);
            return pos;
        }
        *gparent = *parent;
        *parent = reached;
        *item = element;
    }
    cell_t result = *parent;
    stack::top_slot = saved_top;
    if (tracing) [[unlikely]]
        fire_event(event::EXIT, &p, n, nullptr, &result);
    if (set) return pos;
    if (push) stack::push(&result);
    else stack::set_last_keep(&result);
    return pos + 1;
}

}  // namespace

bool scalar_part(const cell_t* v, const cell_t* sel, cell_t* out) {
    if (general_path_only) return false;
    if (type_of(sel) == TYPE_get_word) {
        sel = word_in_place(sel);
        if (sel == nullptr) return false;
    }
    switch (type_of(v)) {
    case TYPE_date: return date::path_value(v, sel, out);
    case TYPE_time: return time::path_value(v, sel, out);
    case TYPE_pair: return pair::path_value(v, sel, out);
    case TYPE_tuple: return tuple::path_value(v, sel, out);
    case TYPE_string:
        // The path action's pick; a string's other elements search it.
        if (type_of(sel) != TYPE_integer) return false;
        series::pick_unit(v, integer::get(sel), out);
        return true;
    default: return false;
    }
}

bool set_part_in_place(cell_t* cells, int32_t count, const cell_t* value) {
    if (general_path_only) return false;
    const cell_t* home;
    if (count == 2) {
        node_t ctx = cells->data1;
        if (ctx == 0 || _context::kind_of(_context::cell_of(ctx)) == _context::KIND_OBJECT)
            return false;
        home = word_in_place(cells);
    } else {
        const cell_t* holder = prefix_in_place(cells, count - 1);
        if (holder == nullptr || type_of(holder) != TYPE_block || series::owned_q(holder))
            return false;
        home = step_in_place(holder, cells + count - 2);
    }
    if (home == nullptr || home == &none_value) return false;
    cell_t c = *home;
    const cell_t* sel = cells + count - 1;
    bool done;
    switch (type_of(&c)) {
    case TYPE_pair: done = pair::set_part_quiet(&c, sel, value); break;
    case TYPE_tuple: done = tuple::set_part_quiet(&c, sel, value); break;
    case TYPE_time: done = time::set_part_quiet(&c, sel, value); break;
    case TYPE_date: done = date::set_part_quiet(&c, sel, value); break;
    default: done = false; break;
    }
    if (!done) return false;
    // The cell is the variable's or the block's own: the walk stores there.
    *const_cast<cell_t*>(home) = c;
    plan::count(plan::C_SCALAR_PART_SET);
    return true;
}

cell_t* pick_through_path(const cell_t* word, const cell_t* value, int32_t index) {
    cell_t name = *word;
    cell_t v = *value;
    cell_t* slot = stack::push_slot();
    slot->header = TYPE_none;
    stack::mark_interp_native(&name);
    cell_t* parent = stack::push(&v);
    cell_t* element = stack::push_slot();
    integer::make_at(element, index);
    cell_t* gparent = stack::push(&none_value);
    cell_t* item = stack::push(element);
    cell_t* scratch = stack::push(&none_value);
    // The path the action reports in its errors: word/index.
    cell_t* path = stack::push(&none_value);
    block::make_at(path, 2);
    block::rs_append(path, &name);
    block::rs_append(path, element);
    cell::set_type(path, TYPE_path);
    if (type_action_table[(type_of(parent) << 8) + ACT_eval_path - 1] == nullptr)
        raise_bad_path_type<fire>(path, parent, 1);
    cell_t* callers = stack::arguments;
    stack::arguments = scratch;
    cell_t* r = actions::eval_path(parent, element, nullptr, path, gparent, item, 0, false, true,
                                   true, false);
    stack::arguments = callers;
    *stack::arguments = *r;
    stack::unwind();
    *slot = slot[1];
    stack::top_slot = slot + 1;
    return slot;
}

int32_t eval_path(const cell_t* path, const cell_t* code, int32_t pos, int32_t end, bool set,
                  bool get, bool push, bool case_) {
    // With case a map's keys are compared otherwise: the walk looks.
    if (short_ways && !case_) [[likely]] {
        if (set) {
            if (write_path_in_place(path, stack::arguments)) return pos;
        } else if (cell_t part; const cell_t* r = read_path_value(path, &part)) {
            cell_t result = *r;
            if (push) stack::push(&result);
            else stack::set_last_keep(&result);
            return pos + 1;
        }
    }
    return walk_path(path, code, pos, end, set, get, push, case_);
}

}  // namespace zuv::interpreter
