// repend's entry. Interpreted, the body's either, any, not, any-block?,
// tail, reduce, insert and head cost several times the reduction they wrap.
// The entry takes the body's steps in its order: the series' tail first,
// then the block reduced into it (a block series) or reduced and inserted
// whole (/only, or text), then the series' head. Each step runs the body's
// native or action on a frame named by it; any other series or value runs
// the body itself.
#include <array>
#include <cstdint>

#include "datatypes/actions.h"
#include "datatypes/logic.h"
#include "datatypes/routine.h"
#include "datatypes/series.h"
#include "helpers/helpers.h"
#include "helpers/helpers_frame.h"
#include "interpreter/arguments_cache.h"
#include "interpreter/interpreter.h"
#include "natives/natives.h"
#include "runtime/exits.h"
#include "runtime/stack.h"

namespace zuv::helpers {

namespace {

// reduce's refinements, /into given as the frame's second cell or not.
constexpr auto refinements(int32_t into) {
    std::array<int32_t, interpreter::MAX_REFINEMENTS> r{};
    r.fill(-1);
    r[0] = into;
    return r;
}
constexpr auto REDUCE_PLAIN = refinements(-1);
constexpr auto REDUCE_INTO = refinements(1);

// `reduce value` (into nullptr) or `reduce/into value into` on a frame of
// reduce's own, left on the stack (it roots what it made): false when an
// exit is pending. Its result is the frame's first cell, at *result.
bool reduce_on_frame(const cell_t* value, const cell_t* into, cell_t** result) {
    static const cell_t word = action_word("reduce");
    stack::mark_native(&word);
    *result = stack::push(value);
    if (into != nullptr) stack::push(into);
    natives::reduce(0, into != nullptr ? REDUCE_INTO.data() : REDUCE_PLAIN.data());
    return !exits::pending;
}

}  // namespace

// series value /only
void repend() {
    cell_t* series = stack::arguments;
    uint8_t st = type_of(series);
    bool into = st == TYPE_block && !logic::truthy(stack::arguments + 2);
    if (!interpreter::short_ways || type_of(stack::arguments + 1) != TYPE_block ||
        (st != TYPE_block && st != TYPE_string))
        return run_body();
    // `tail series`, taken before the block is reduced (which may change
    // the series), as the body's argument order takes it.
    cell_t* at = stack::push(series);
    series::set_head_index(at, series::rs_abs_length_q(at));
    // A return or exit in the block ends repend, as it ends the body.
    stack::set_exit_target(1);
    stack::tops_t outer = stack::tops();
    cell_t* reduced;
    if (!reduce_on_frame(stack::arguments + 1, into ? at : nullptr, &reduced)) return;
    if (!into) {
        static const cell_t word = action_word("insert");
        scratch s(word);
        cell_t* v = s.push(at);
        cell_t* x = s.push(reduced);
        actions::insert(v, x, -1, true, 1);
    }
    stack::restore_tops(outer);
    stack::set_exit_target(0);
    series::set_head_index(series, 0);
    routine::entry_repends++;
    stack::keep();
}

}  // namespace zuv::helpers
