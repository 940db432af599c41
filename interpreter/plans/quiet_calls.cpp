#include "interpreter/plans/quiet_calls.h"

#include "datatypes/typeset.h"

#include "datatypes/bitset.h"
#include "datatypes/integer.h"
#include "datatypes/logic.h"
#include "datatypes/none.h"
#include "datatypes/registry.h"
#include "datatypes/series.h"
#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

namespace {

// Whether the type's entry for the action is fn: a type with an entry of
// its own (an image!, a port!, none!) is that entry's to answer.
template <class F> bool entry_q(uint8_t type, int32_t act, F* fn) {
    return type_action_table[(type << 8) + act - 1] == reinterpret_cast<action_entry_t>(fn);
}

// The series entry of one of the actions quiet_callee_q takes; nullptr for
// the others.
action_entry_t series_entry(int32_t act) {
    switch (act) {
    case ACT_length_q: return reinterpret_cast<action_entry_t>(&series::length_q);
    case ACT_tail_q: return reinterpret_cast<action_entry_t>(&series::tail_q);
    case ACT_head_q: return reinterpret_cast<action_entry_t>(&series::head_q);
    case ACT_index_q: return reinterpret_cast<action_entry_t>(&series::index_q);
    case ACT_next: return reinterpret_cast<action_entry_t>(&series::next);
    case ACT_back: return reinterpret_cast<action_entry_t>(&series::back);
    case ACT_head: return reinterpret_cast<action_entry_t>(&series::head);
    case ACT_tail: return reinterpret_cast<action_entry_t>(&series::tail);
    case ACT_skip: return reinterpret_cast<action_entry_t>(&series::skip);
    case ACT_at: return reinterpret_cast<action_entry_t>(&series::at);
    default: return nullptr;
    }
}

// Whether zero? of a value of type t only reads its number.
bool plain_zero_q(uint8_t t) {
    return t == TYPE_integer || t == TYPE_char_ || t == TYPE_float_ || t == TYPE_percent;
}

}  // namespace

bool quiet_call(const cell_t* callee, int32_t count, cell_t* args) {
    uint8_t first = type_of(args);
    cell_t* saved = stack::arguments;
    if (type_of(callee) == TYPE_action) {
        auto act = static_cast<int32_t>(callee->data1 + 1);
        if (act == ACT_odd_q || act == ACT_even_q) {
            if (count != 1 ||
                !entry_q(first, act, act == ACT_odd_q ? &integer::odd_q : &integer::even_q))
                return false;
            logic::make_at(args, act == ACT_odd_q ? integer::odd_q(args) : integer::even_q(args));
            return true;
        }
        if (act == ACT_find) {
            // A char in a charset (a scanner's test of each character) is
            // one bit read; any other value goes through the bitset dialect,
            // and any other series finds by its own rules.
            if (count != 2 || type_of(args + 1) != TYPE_char_ ||
                !entry_q(first, act, &bitset::find))
                return false;
            if (bitset::member_q(args, args[1].data2)) logic::make_at(args, true);
            else none::make_at(args);
            return true;
        }
        action_entry_t fn = series_entry(act);
        if (fn == nullptr || type_action_table[(first << 8) + act - 1] != fn) return false;
        if (act == ACT_length_q) {
            if (count != 1) return false;
            int32_t n = series::length_q(args);
            if (n < 0) none::make_at(args);
            else integer::make_at(args, n);
            return true;
        }
        // skip's and at's offset is read as an integer: any other raises.
        if (count != ((act == ACT_skip || act == ACT_at) ? 2 : 1) ||
            (count == 2 && type_of(args + 1) != TYPE_integer))
            return false;
        // The series entries work on the frame's arguments in place.
        stack::arguments = args;
        reinterpret_cast<void (*)()>(fn)();
        stack::arguments = saved;
        return true;
    }
    if (type_of(callee) != TYPE_native) return false;
    uint32_t slot = callee->data1;
    bool quiet;
    if (slot == natives::slot_of(natives::id::zero_q)) {
        quiet = count == 1 && plain_zero_q(first);
    } else {
        // min and max of two integers, or of two floats, compare them and
        // keep one; a series, a pair or a tuple among them is combined or
        // compared by its own rules.
        quiet = (slot == natives::slot_of(natives::id::min) ||
                 slot == natives::slot_of(natives::id::max)) &&
                count == 2 && (first == TYPE_integer || first == TYPE_float_) &&
                type_of(args + 1) == first;
    }
    if (!quiet) return false;
    cell_t* top = stack::top_slot;
    stack::arguments = args;
    stack::top_slot = args + count;
    run_entry(TYPE_native, callee, no_refinements);
    stack::arguments = saved;
    stack::top_slot = top;
    return true;
}

bool quiet_leaf_arguments(const plan_run& x, const pnode_t* v, const cell_t* fn, int32_t count,
                          cell_t* args) {
    call_summary_t summary = plan::callee_summary(plan::wordref_of(v));
    const cell_t* types =
        alloc::buffer(alloc::buffer(fn->data3)->head_cell()[1].data2)->head_cell();
    const pnode_t* a = plan::arguments_of(v);
    for (int32_t i = 0; i < count; i++, a++) {
        const cell_t* value = leaf_call_argument(x, a);
        if (value == nullptr || (a->kind() != plan::K_LIT && check_needed(summary, value) &&
                                 !typeset::has_q(types + i, type_of(value))))
            return false;
        args[i] = *value;
    }
    return true;
}

// The set-word n of a call of a quiet callee whose arguments are all leaves
// (LEAF_ARGUMENTS alone), with no operator after it: its arguments read
// and checked as plan_native_leaves reads them, above the top, and the call
// made quietly, nothing runs between the set-word's frame and its unwinding
// but an entry that reads no frame, so neither frame is marked; the value
// is stored where the set-word's frame would leave it. The room both
// frames and the call take is seen first, so that a short stack raises
// where the framed way raises. False, nothing changed below the top, for
// anything else: the framed way then makes the call.
bool plan_quiet_set_native(const plan_run& x, const pnode_t* n) {
    const pnode_t* v = plan::set_value(n);
    constexpr uint32_t shapes = plan::LEAF_ARGUMENTS | plan::QUOTED_ARGS | plan::READ_ARGUMENTS;
    int32_t count = plan::argument_count(v);
    cell_t* top = stack::top_slot;
    if ((plan::wordref_flags_of(v) & shapes) != plan::LEAF_ARGUMENTS || v->probe() || count > 2 ||
        !short_ways || caller_tracing_request >= 0 || top + count + 4 >= stack::end ||
        stack::ctop + 2 >= stack::cend)
        return false;
    const cell_t* fn = plan_expected(v);
    cell_t* args = top + 1;
    if (fn == nullptr || !quiet_leaf_arguments(x, v, fn, count, args)) return false;
    cell_t* slot = plan_set_slot(x, n);
    if (slot == nullptr || !quiet_call(fn, count, args)) return false;
    *top = *args;
    *slot = *args;
    stack::top_slot = top + 1;
    plan::count(plan::C_LEAF_NATIVE);
    plan::count(plan::C_QUIET_CALL);
    return true;
}

}  // namespace zuv::interpreter
