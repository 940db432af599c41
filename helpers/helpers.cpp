#include "helpers/helpers.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
#include "datatypes/none.h"
#include "datatypes/object.h"
#include "datatypes/object_quiet_change.h"
#include "datatypes/routine.h"
#include "datatypes/series.h"
#include "datatypes/symbol.h"
#include "helpers/helpers_reached.h"
#include "interpreter/interpreter.h"
#include "natives/natives.h"
#include "runtime/alloc.h"
#include "runtime/exits.h"
#include "runtime/fire.h"
#include "runtime/stack.h"
#include "runtime/stamp.h"

namespace zuv::helpers {

namespace {

struct helper_t {
    const char* word;
    routine::entry_t entry;
    // Whether the entry checks a body_words set of its own; any other is
    // given behind the check of the words its body reaches.
    bool listed = false;
};

constexpr helper_t HELPERS[] = {
    {"attempt", attempt, true},
    {"empty?", empty_q, true},
    {"pad", pad},
    {"rejoin", rejoin},
    {"split", split},
    {"extract", extract, true},
    {"replace", replace, true},
    {"repend", repend},
    {"collect", collect, true},
    {"cos", cos},
    {"sin", sin},
    {"tan", tan},
    {"acos", acos},
    {"asin", asin},
    {"atan", atan},
    {"atan2", atan2},
    {"sqrt", sqrt},
    {"mod", mod, true},
    {"modulo", modulo, true},
    {"sum", sum, true},
    {"average", average, true},
    {"to-json", to_json},
    {"load-json", load_json},
    {"to-csv", to_csv},
    {"load-csv", load_csv},
    {"to-integer", to_integer},
    {"to-float", to_float},
    {"to-string", to_string},
};

// The global words each body_words set names, and where and what each held
// when the entries were given (the values' node of the global context stays
// the same as it grows). A set holding another's words (modulo's holds mod's,
// average's sum's: their bodies call those) is its entry's only check.
struct held_word_t {
    int32_t index;
    cell_t value;
};
constexpr int32_t BODY_WORDS_MOST = 20;
struct body_words_t {
    std::initializer_list<const char*> names;
    held_word_t held[BODY_WORDS_MOST];
    int32_t count;
};
body_words_t body_words_of[] = {
    {{"either", "try", "set", "do", "get"}, {}, 0},
    {{"either", "zero?", "length?"}, {}, 0},
    {{"if", "%", "<", "+", "absolute", "either", "all", "=", "-", ">"}, {}, 0},
    {{"mod", "absolute", "either", "any", "-", "=", "+", "if", "%", "<", "all", ">"}, {}, 0},
    // collect's body binds the user's block and makes its object and block.
    {{"func", "bind", "block!", "object!"}, {}, 0},
    {{"either", "append"}, {}, 0},
    // empty? reads length? and zero?, first reads pick.
    {{"either", "empty?", "make", "first", "foreach", "+", "length?", "zero?", "pick"}, {}, 0},
    {{"if", "empty?", "return", "divide", "sum", "length?", "either", "make", "first", "foreach",
      "+", "zero?", "pick"},
     {},
     0},
    {{"if", "<", "at", "unless", "make", "to", "integer!", "length?", "/", "same?", "head", "copy",
      "while", "not", "tail?", "append", "first", "skip", "pick"},
     {},
     0},
    {{"either"}, {}, 0},
};
static_assert(std::size(body_words_of) == static_cast<size_t>(body_words::count));
node_t global_values = 0;

void note_body_words() {
    global_values = _context::cell_of(_context::global_node)->data2;
    for (body_words_t& set : body_words_of) {
        set.count = 0;
        for (const char* name : set.names) {
            const cell_t* v = _context::get_in(symbol::make(name), _context::global_node);
            // Read after symbol::make, which may allocate and so move them.
            const cell_t* values = alloc::buffer(global_values)->head_cell();
            // A word missing takes every call to the body.
            if (v == nullptr) {
                set.count = -1;
                break;
            }
            set.held[set.count++] = {static_cast<int32_t>(v - values), *v};
        }
    }
}

// The object a path of words from the global context names, or nullptr.
const cell_t* object_at(std::initializer_list<const char*> path) {
    node_t ctx = _context::global_node;
    const cell_t* value = nullptr;
    for (const char* word : path) {
        value = _context::get_in(symbol::make(word), ctx);
        if (value == nullptr || type_of(value) != TYPE_object) return nullptr;
        ctx = object::context_of(value);
    }
    return value;
}

// The place in reached-word sets of each helper given behind that check.
int32_t reached_set[std::size(HELPERS)];

template <size_t I> void checked() {
    if (!reached_words_hold(reached_set[I])) return run_body();
    HELPERS[I].entry();
}
template <size_t... I>
constexpr std::array<routine::entry_t, sizeof...(I)> checked_entries(std::index_sequence<I...>) {
    return {checked<I>...};
}
constexpr auto CHECKED = checked_entries(std::make_index_sequence<std::size(HELPERS)>());

void give_entry(cell_t* fn, routine::entry_t entry) {
    if (fn == nullptr || type_of(fn) != TYPE_function) return;
    int32_t code = routine::add_entry(entry);
    integer::make_at(function::more_far_slot(fn, function::MORE_CODE), code);
}

}  // namespace

bool body_words_hold(body_words which) {
    const body_words_t& set = body_words_of[static_cast<int32_t>(which)];
    if (set.count < 0) return false;
    const cell_t* values = alloc::buffer(global_values)->head_cell();
    for (int32_t i = 0; i < set.count; i++)
        if (std::memcmp(values + set.held[i].index, &set.held[i].value, sizeof(cell_t)) != 0)
            return false;
    return true;
}

void attach() {
    note_body_words();
    forget_reached_words();
    for (size_t i = 0; i < std::size(HELPERS); i++) {
        const helper_t& h = HELPERS[i];
        cell_t* fn = _context::get_in(symbol::make(h.word), _context::global_node);
        if (h.listed || fn == nullptr || type_of(fn) != TYPE_function) {
            give_entry(fn, h.entry);
            continue;
        }
        reached_set[i] = note_reached_words(fn);
        give_entry(fn, CHECKED[i]);
    }
    find_collect_layout(_context::get_in(symbol::make("collect"), _context::global_node));
    find_replace_layout(_context::get_in(symbol::make("replace"), _context::global_node));
    // Not a helper: a reactor's sets ask its change handler's questions
    // without the call when the answers are no.
    if (const cell_t* proto = object_at({"reactor!"}))
        object::note_quiet_handler(
            _context::get_in(symbol::make("on-change*"), object::context_of(proto)));
    if (const cell_t* found = object_at({"system", "tools", "tracers"})) {
        // Giving an entry may grow the function's more series (an allocation,
        // so a collection): the object is held by system, its cell copied
        // out of the context that may move.
        cell_t tracers = *found;
        give_entry(_context::get_in(symbol::make("mold-part"), object::context_of(&tracers)),
                   mold_part);
        find_collector_words(&tracers);
        if (const cell_t* data = object_at({"system", "tools", "tracers", "data"}))
            give_entry(_context::get_in(symbol::make("collector"), object::context_of(data)),
                       collector);
    }
    // A plan built while the library started may have taken one of them for
    // an interpreted callee: every plan is checked again.
    stamp::epoch++;
    stamp::guard |= stamp::GUARD_MOVED;
}

void run_body() {
    const cell_t* fn = stack::arguments - 1;
    cell_t body = *function::body_of(fn);
    if (type_of(fn) != TYPE_function || !series::block_kind_q(type_of(&body))) fire(err::not_done);
    stack::set_exit_target(1);
    interpreter::eval(&body, true);
    if (!exits::pending) stack::set_exit_target(0);
}

// code: the body's try around the block, its value kept as the body's
// result word keeps it; an error caught leaves that word none. The frame is
// the exit target as the body's: a return or exit in the block ends attempt
// itself, a break or throw passes on. /safer is the body's.
void attempt() {
    if (logic::truthy(stack::arguments + 1) || !body_words_hold(body_words::attempt))
        return run_body();
    // A return or exit ending attempt gives the caller's position back, as
    // a call whose body a return ended does (an error later in the caller's
    // expression is near that expression, not the block).
    interpreter::nested_position kept(stack::interpreted_mark != 0);
    stack::set_exit_target(1);
    if (natives::try_block(false, false)) {
        none::make_at(stack::arguments);
        stack::keep();
    }
    uint32_t code = exits::pending;
    if ((code == exits::THROW_RETURN || code == exits::THROW_EXIT) && exits::passing == 0) {
        exits::take();
        stack::keep();
    }
    if (!exits::pending) {
        stack::set_exit_target(0);
        kept.restore();
    }
}

}  // namespace zuv::helpers
