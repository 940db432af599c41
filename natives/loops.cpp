// The loop natives and their step routines.
//
// Every loop marks a loop frame (the target of break and continue) right
// above its own arguments and evaluates its body into that frame's base cell.
// The arguments live on the argument stack, whose buffer never moves, so the
// body and condition cells are fixed code cells for the whole loop: an
// iteration re-derives nothing but what the evaluator reads through the
// block's node. The turns of while, until, loop, repeat, foreach and
// forall, which a plan's loop node runs as well, are natives/loop_runs.h's.
#include <algorithm>
#include <cmath>
#include <vector>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/datatype.h"
#include "datatypes/image.h"
#include "datatypes/integer.h"
#include "datatypes/map.h"
#include "datatypes/series.h"
#include "datatypes/string.h"
#include "datatypes/word.h"
#include "interpreter/interpreter.h"
#include "natives/loop_runs.h"
#include "natives/natives.h"
#include "runtime/collector.h"
#include "runtime/exits.h"
#include "runtime/fire.h"
#include "runtime/stack.h"

namespace zuv::natives {

namespace {

bool word_kind_q(uint8_t t) {
    return t == TYPE_word || t == TYPE_set_word || t == TYPE_get_word || t == TYPE_lit_word;
}

// The element at index i of a series that is not a block kind, as its pick
// action gives it (a char, a byte as integer, a number...).
cell_t pick_element(const cell_t* series, int32_t i) {
    stack::tops_t saved = stack::tops();
    stack::mark_native(nullptr);
    cell_t* s = stack::push(series);
    s->data1 = static_cast<uint32_t>(i);
    cell_t* index = stack::push_slot();
    cell::begin(index);
    integer::make_at(index, 1);
    cell_t r = *actions::pick(s, index);
    stack::restore_tops(saved);
    return r;
}

// The element at i (none past the tail). Text and binary take their element
// as their pick action would, without that action's frame: foreach over a
// string's characters would otherwise pay a call per character.
cell_t element_at(const cell_t* series, int32_t i) {
    if (i >= series::rs_abs_length_q(series)) return cell_t{TYPE_none, 0, 0, 0};
    uint8_t t = type_of(series);
    if (series::block_kind_q(t)) return *block::rs_abs_at(series, i);
    if ((string::any_string_q(t) || t == TYPE_binary) && !interpreter::general_path_only) {
        cell_t self = *series;
        cell_t out;
        series::text_elements_stepped++;
        series::element_at(&self, i, &out);
        return out;
    }
    return pick_element(series, i);
}

inline void set_word(cell_t* word, const cell_t* value) {
    cell_t v = *value;
    _context::set(word, &v);
}

[[noreturn, gnu::cold]] void fire_invalid(const cell_t* value) {
    cell_t v = *value;
    fire(err::invalid_arg, &v);
}

// The number of loop words: 1 for a word; a block must hold words only.
int32_t word_count(const cell_t* words) {
    if (type_of(words) != TYPE_block) return 1;
    int32_t n = block::rs_length_q(words);
    if (n < 1) fire_invalid(words);
    int32_t head = block::head_index(words);
    for (int32_t k = 0; k < n; k++)
        if (!word_kind_q(type_of(block::rs_abs_at(words, head + k)))) fire_invalid(words);
    return n;
}

}  // namespace

// --- step routines ---------------------------------------------------------------

bool step_once(cell_t* state, int32_t n, int32_t* map_position) {
    if (type_of(state) == TYPE_map) {
        // The words block itself: the map's stepper reads its words from the head.
        return map::foreach_next(state, state + 1, n, map_position);
    }
    if (type_of(state) == TYPE_image) return image::foreach_next(state, n) > 0;
    if (type_of(state + 1) == TYPE_block) return foreach_next_block(state, n);
    return foreach_next(state);
}

uint64_t loop_word_slots = 0;

cell_t* word_frame_slot(const cell_t* word) {
    if (!word_kind_q(type_of(word)) || interpreter::general_path_only) return nullptr;
    auto index = static_cast<int32_t>(word->data3);
    node_t ctx = word->data1;
    if (index < 0 || ctx == 0) return nullptr;
    const cell_t* c = _context::cell_of(ctx);
    if (_context::kind_of(c) == _context::KIND_OBJECT || !(c->header & _context::FLAG_ON_STACK) ||
        c->data2 == 0)
        return nullptr;
    loop_word_slots++;
    return stack::cell_at(c->data2) + index;
}

cell_t* one_word_slot(const cell_t* state, int32_t n) {
    if (n != 1 || !series::block_kind_q(type_of(state))) return nullptr;
    return word_frame_slot(state + 1);
}

int32_t foreach_words(const cell_t* a, const cell_t* state) {
    int32_t n = word_count(a);
    if (type_of(state) == TYPE_map && (type_of(a) != TYPE_block || n != 2)) fire_invalid(a);
    return n;
}

bool foreach_next(cell_t* state) {
    cell_t* series = state;
    int32_t i = series::head_index(series);
    if (i < 0) i = 0;
    if (i >= series::rs_abs_length_q(series)) return false;
    // A block's element is read in place: the bound was just tested.
    cell_t v = series::block_kind_q(type_of(series)) ? *block::rs_abs_at(series, i)
                                                     : element_at(series, i);
    state->data1 = static_cast<uint32_t>(i + 1);
    set_word(state + 1, &v);
    return true;
}

bool foreach_next_block(cell_t* state, int32_t n) {
    int32_t i = series::head_index(state);
    if (i < 0) i = 0;
    if (n < 1 || i >= series::rs_abs_length_q(state)) return false;
    bool block_kind = series::block_kind_q(type_of(state));
    for (int32_t k = 0; k < n; k++) {
        cell_t v = element_at(state, i + k);
        if (block_kind && type_of(&v) == TYPE_unset) {
            cell_t* words = state + 1;
            cell_t w = *block::rs_abs_at(words, block::head_index(words) + k);
            fire(err::need_value, &w);
        }
        // The words are read from the block each time: setting one may run
        // code that changes it.
        cell_t* words = state + 1;
        cell_t w = *block::rs_abs_at(words, block::head_index(words) + k);
        set_word(&w, &v);
    }
    state->data1 = static_cast<uint32_t>(i + n);
    return true;
}

void remove_each_next(cell_t* state, const cell_t* result, int32_t n) {
    if (!truthy(result)) return;
    int32_t i = series::head_index(state) - n;
    if (i < 0) i = 0;
    state->data1 = static_cast<uint32_t>(i);
    stack::tops_t saved = stack::tops();
    stack::mark_native(nullptr);
    cell_t* s = stack::push(state);
    cell_t* part = nullptr;
    if (n > 1) {
        part = stack::push_slot();
        cell::begin(part);
        integer::make_at(part, n);
    }
    actions::remove(s, part, nullptr);
    stack::restore_tops(saved);
}

bool forall_next(const cell_t* word, const cell_t* saved, bool advance) {
    cell_t* v = _context::get(word);
    if (type_of(v) != type_of(saved) || v->data2 != saved->data2) {
        cell_t bad = *v;
        fire(err::bad_loop_series, &bad);
    }
    if (advance) v->data1 = static_cast<uint32_t>(series::head_index(v) + 1);
    return !series_more_q(v);
}

void forall_end(const cell_t* word, const cell_t* saved) {
    cell_t w = *word;
    _context::set(&w, saved);
}

int32_t loop_count_at(cell_t* count) {
    if (type_of(count) == TYPE_integer) return integer::get(count);
    double d = std::trunc(cell::get_float(count));
    int32_t n = 0;
    if (d >= 2147483647.0) n = 2147483647;
    else if (d <= -2147483648.0) n = INT32_MIN;
    else if (d == d) n = static_cast<int32_t>(d);
    cell::begin(count);
    integer::make_at(count, n);
    return n;
}

bool series_more_q(const cell_t* series) {
    int32_t i = series::head_index(series);
    if (i < 0) i = 0;
    return i < series::tail_index(series);
}

// --- the loops --------------------------------------------------------------------

void while_(int32_t check, const int32_t* refinements) {
    if (check) [[unlikely]]
        check_args(id::while_, refinements);
    giving_position_back([&] {
        interpreter::loop_body test(stack::arguments);
        interpreter::loop_body body(stack::arguments + 1);
        while_turns(test, body);
    });
}

void until(int32_t check, const int32_t* refinements) {
    if (check) [[unlikely]]
        check_args(id::until, refinements);
    giving_position_back([&] {
        interpreter::loop_body body(stack::arguments);
        until_turns(body);
    });
}

void loop(int32_t check, const int32_t* refinements) {
    if (check) [[unlikely]]
        check_args(id::loop, refinements);
    giving_position_back([&] {
        interpreter::loop_body body(stack::arguments + 1);
        loop_turns(body);
    });
}

void repeat(int32_t check, const int32_t* refinements) {
    if (check) [[unlikely]]
        check_args(id::repeat, refinements);
    giving_position_back([&] {
        interpreter::loop_body body(stack::arguments + 2);
        repeat_turns(body);
    });
}

void forever(int32_t check, const int32_t* refinements) {
    if (check) [[unlikely]]
        check_args(id::forever, refinements);
    giving_position_back([&] {
        interpreter::loop_body body(stack::arguments);
        forever_turns(body);
    });
}

void foreach (int32_t check, const int32_t* refinements) {
    if (check) [[unlikely]]
        check_args(id::foreach, refinements);
    giving_position_back([&] {
        interpreter::loop_body body(stack::arguments + 2);
        foreach_turns(body);
    });
}

void forall(int32_t check, const int32_t* refinements) {
    if (check) [[unlikely]]
        check_args(id::forall, refinements);
    giving_position_back([&] {
        interpreter::loop_body body(stack::arguments + 1);
        forall_turns(body);
    });
}

namespace {

// The removals remove-each has decided but not yet made: removing each at
// once would move the rest of the series every time. The body goes on
// seeing the series as it was; the runs are cut out together when the loop
// ends or is left, or as soon as the body changes the series' length or
// unit, after which their positions could drift.
class pending_removals {
public:
    explicit pending_removals(const cell_t* series) : series_(*series) { remember(); }

    // An owned series tells its owner of each removal as it happens, and an
    // image is not cut into runs: both keep removing one by one.
    bool deferred_q(const cell_t* state) const {
        return type_of(state) != TYPE_image && !series::owned_q(state);
    }

    void add(int32_t start, int32_t count) {
        if (!runs_.empty() && runs_.back().start + runs_.back().count == start)
            runs_.back().count += count;
        else runs_.push_back({start, count});
    }

    // Cuts out the runs when the series changed under the body.
    void follow(cell_t* state) {
        if (series::tail_index(state) != length_ || unit_of(state) != unit_) apply(state);
    }

    // Cuts out the runs and moves the iteration position (state) back over
    // those before it. After an exit the stack's top may lie below state:
    // then state is nullptr, and the loop's own copy names the series.
    void apply(cell_t* state) {
        if (!runs_.empty()) {
            collector::root_cell keep(&series_);  // a hash! reindexes, which allocates
            int32_t index = state ? series::head_index(state) : 0;
            int32_t before = series::rs_remove_runs(&series_, runs_.data(),
                                                    static_cast<int32_t>(runs_.size()), index);
            runs_.clear();
            if (state) state->data1 = static_cast<uint32_t>(index - before);
        }
        remember();
    }

private:
    // An image keeps no series buffer: its pixels are its units.
    static uint32_t unit_of(const cell_t* series) {
        return type_of(series) == TYPE_image ? 0 : series::buffer_of(series)->unit();
    }

    void remember() {
        length_ = series::tail_index(&series_);
        unit_ = unit_of(&series_);
    }

    cell_t series_;
    std::vector<series::run_t> runs_;
    int32_t length_ = 0;
    uint32_t unit_ = 0;
};

}  // namespace

void remove_each(int32_t check, const int32_t* refinements) {
    if (check) [[unlikely]]
        check_args(id::remove_each, refinements);
    giving_position_back([&] {
        cell_t* a = stack::arguments;
        interpreter::loop_body body(a + 2);
        cell_t* state = push_state(a);
        int32_t n = word_count(a);
        if (type_of(state) == TYPE_map) fire_invalid(a + 1);
        cell_t* base = mark_loop(id::remove_each, state + 2);
        pending_removals removals(state);
        // An error on its way out applies the removals made so far.
        exits::no_landing landing;
        try {
            for (;;) {
                bool more = false;
                step set = guarded_set([&] { more = step_once(state, n, nullptr); });
                if (set == step::PASS) {
                    removals.apply(nullptr);
                    return;
                }
                if (set == step::BREAK || !more) break;
                step done = run_body(base, body);
                if (done == step::BREAK) break;
                if (done == step::PASS) {
                    removals.apply(nullptr);
                    return;
                }
                removals.follow(state);
                if (done == step::CONTINUE || !truthy(base)) continue;
                if (removals.deferred_q(state)) {
                    int32_t i = std::max(series::head_index(state) - n, 0);
                    removals.add(i, n);
                    continue;
                }
                removals.apply(state);
                step s = guarded_step([&] { remove_each_next(state, base, n); });
                if (s == step::BREAK) break;
                if (s == step::PASS) return;
            }
        } catch (...) {
            removals.apply(nullptr);
            throw;
        }
        removals.apply(state);
        stack::unwind();
        stack::set_last_keep(a + 1);
    });
}

}  // namespace zuv::natives
