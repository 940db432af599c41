/*
 * Implements logic!, whose value lives in data1 as 1 or 0, and registers its actions. The shared
 * true_value and false_value cells that to returns are set up in init, so init has to run before
 * any conversion uses them. The truth tests read the argument slots: top_true_q and top_false_q
 * read the first slot, and last_false_q reads the last slot in use. The and, or and xor actions
 * and math_quiet compute a bool from both operands and write it into the first operand in place.
 */
#include "datatypes/logic.h"

#include "datatypes/actions.h"
#include "datatypes/integer.h"
#include "datatypes/quiet_math.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "runtime/alloc.h"
#include "runtime/fire.h"
#include "runtime/random.h"
#include "runtime/stack.h"

namespace zuv::logic {

cell_t* make_in(cell_t* block, bool value) {
    cell_t* c = alloc::alloc_tail_value(block);
    make_at(c, value);
    return c;
}

cell_t* box(bool value) {
    // The result goes into the first argument slot, the current call's result.
    make_at(stack::arguments, value);
    return stack::arguments;
}

cell_t* push(bool value) {
    cell_t* c = stack::push_slot();
    make_at(c, value);
    return c;
}

bool true_q(const cell_t* value, bool check, const cell_t* name) {
    // With check set, an unset! value raises no-value naming name before truthy is consulted.
    if (check && type_of(value) == TYPE_unset) fire(err::no_value, name);
    return truthy(value);
}

void refuse_unset() { fire(err::no_return); }

bool top_true_q() { return truthy_strict(stack::arguments); }

bool top_false_q() { return !truthy(stack::arguments); }

bool last_false_q() {
    // The last value is the slot just below top_slot; when top_slot is not above arguments + 1,
    // the first argument is tested instead.
    const cell_t* last =
        stack::top_slot <= stack::arguments + 1 ? stack::arguments : stack::top_slot - 1;
    return !truthy(last);
}

cell_t* to(cell_t*, cell_t* spec, int32_t) {
    switch (type_of(spec)) {
    // to never fails: logic! gives spec itself, none! gives the shared false_value, and every
    // other value gives the shared true_value.
    case TYPE_logic: return spec;
    case TYPE_none: return &false_value;
    default: return &true_value;
    }
}

cell_t* make(cell_t* proto, cell_t* spec, int32_t type) {
    switch (type_of(spec)) {
    // make differs from to on numbers: zero is false and anything else is true, so make of 0 is
    // false while to of 0 is true.
    case TYPE_integer: return box(spec->data2 != 0);
    case TYPE_float_:
    case TYPE_percent: return box(!(cell::get_float(spec) == 0.0));  // -0.0 is false, NaN true
    default: return to(proto, spec, type);
    }
}

cell_t* random(cell_t* value, bool seed, bool secure, bool) {
    if (seed) {
        // The seed is 1 for true and 0 for false, and the result slot becomes unset!.
        random::srand(get(value) ? 1 : 0);
        stack::arguments->header = TYPE_unset;
        return stack::arguments;
    }
    // Draws are 0..2^31-1, so the upper half of that range is half the draws.
    int32_t n = secure ? random::rand_secure() : random::rand();
    return box(n > 0x3FFFFFFF);
}

int32_t form(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    bool v = get(value);
    string::concatenate_literal(buffer, v ? "true" : "false");
    // The limit drops by the literal's length, 4 for true and 5 for false.
    return limit - (v ? 4 : 5);
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    // Only the all option writes the #(true) or #(false) form, costing 7 or 8 characters.
    if (!how.all) return form(value, buffer, how.part, how.limit);
    bool v = get(value);
    string::concatenate_literal(buffer, v ? "#(true)" : "#(false)");
    return how.limit - (v ? 7 : 8);
}

int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    if (type_of(value2) != TYPE_logic) return -2;
    switch (op) {
    case 0:
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
    // For the accepted ops, the difference of the two bools gives -1, 0 or 1, ordering false
    // before true; every other op answers -2.
    case 12: return static_cast<int32_t>(get(value1)) - static_cast<int32_t>(get(value2));
    default: return -2;
    }
}

cell_t* complement(cell_t* value) {
    // complement flips data1 between 1 and 0 in place.
    value->data1 = get(value) ? 0u : 1u;
    return value;
}

namespace {

template <typename Op> void binary(Op op) {
    cell_t* a = stack::arguments;
    cell_t* b = a + 1;
    // A second operand that is not logic! raises expect-arg for argument index 1; the result
    // overwrites the first slot.
    if (type_of(b) != TYPE_logic) actions::fire_expect_arg(b, 1);
    make_at(a, op(get(a), get(b)));
}

}  // namespace

void and_t() {
    binary([](bool x, bool y) { return x && y; });
}
void or_t() {
    binary([](bool x, bool y) { return x || y; });
}
void xor_t() {
    binary([](bool x, bool y) { return x != y; });
}

// Answers false, leaving left unchanged, when either side is not logic! or the code is not AND, OR
// or XOR, so the caller can take another path.
bool math_quiet(int32_t code, cell_t* left, const cell_t* right) {
    if (type_of(left) != TYPE_logic || type_of(right) != TYPE_logic) return false;
    bool a = get(left), b = get(right);
    switch (code) {
    case math_op::AND: make_at(left, a && b); return true;
    case math_op::OR: make_at(left, a || b); return true;
    case math_op::XOR: make_at(left, a != b); return true;
    default: return false;
    }
}

void init() {
    true_value = cell_t{TYPE_logic, 1, 0, 0};
    false_value = cell_t{TYPE_logic, 0, 0, 0};
    datatype::record_t r(TYPE_logic, 0, "logic!");
    r.own<ACT_make>(make);
    r.own<ACT_random>(random);
    r.own<ACT_to>(to);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_compare>(compare);
    r.quiet_compare = compare;
    r.own<ACT_and_t>(and_t);
    r.own<ACT_complement>(complement);
    r.own<ACT_or_t>(or_t);
    r.own<ACT_xor_t>(xor_t);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::logic
