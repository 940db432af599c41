// Building plans from function bodies, and their guards: the stamp check,
// verify mode and the counters.
//
// The builder reads the body as the interpreter would run it now: a word's
// current value decides whether it is a call (and of how many arguments), a
// plain value or an operator. Those are the plan's assumptions; the runner
// re-reads every such word and compares before it relies on one, and the
// stamp says whether the cells are still the ones the plan was built from.
#include "interpreter/plans/plans.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "datatypes/block.h"
#include "datatypes/block_search.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
#include "datatypes/map.h"
#include "datatypes/object.h"
#include "datatypes/object_quiet_change.h"
#include "datatypes/op.h"
#include "datatypes/routine.h"
#include "datatypes/series.h"
#include "datatypes/string.h"
#include "datatypes/string_search.h"
#include "datatypes/symbol.h"
#include "datatypes/typeset.h"
#include "datatypes/word.h"
#include "interpreter/entry_arguments.h"
#include "interpreter/fast_ops.h"
#include "interpreter/internal.h"
#include "interpreter/interpreter.h"
#include "interpreter/path_fields.h"
#include "interpreter/plans/pick_helpers.h"
#include "interpreter/plans/shared.h"
#include "interpreter/plans/siblings.h"
#include "natives/ids.h"
#include "natives/natives.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/exits.h"
#include "runtime/externals.h"
#include "runtime/library_code.h"
#include "runtime/lowrt.h"
#include "runtime/platform/platform.h"
#include "runtime/stack.h"

namespace zuv {
namespace stamp {
uint32_t epoch = 1;
uint8_t guard = 0;
}  // namespace stamp

namespace interpreter::plan {

bool enabled = true;
bool verify = false;
bool eager = false;
bool dumping = false;
uint64_t counters[C_COUNT];
uint64_t fallbacks[K_COUNT];

// The call summary of a callee's arguments cache; empty when it has none
// yet.
call_summary_t summary_of(const cell_t* callee) {
    const cell_t* cache = alloc::buffer(callee->data3)->head_cell() + 1;
    return type_of(cache) == TYPE_block ? cached_summary(cache) : call_summary_t{};
}

// Whether run_function may take the function's body as it stands: a block,
// no compiled code, no trace flags.
bool plain_function_q(const cell_t* fn) {
    if (fn->header & (function::FLAG_NO_TRACE | function::FLAG_TRACE)) return false;
    return series::block_kind_q(type_of(function::more(fn, function::MORE_BODY))) &&
           function::code_of(fn) == 0;
}

// Whether the function's body is library code.
bool library_body_q(const cell_t* fn) {
    const cell_t* body = function::more(fn, function::MORE_BODY);
    return series::block_kind_q(type_of(body)) && top_level::library_q(body->data2);
}

bool quiet_spec_q(const cell_t* fn) {
    series_buffer_t* b = alloc::buffer(fn->data2);
    const cell_t* spec = b->head_cell();
    const int32_t return_ =
        symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::return_)));
    for (int32_t i = 0, n = b->used() >> 4; i < n; i++) {
        const cell_t* c = spec + i;
        if (type_of(c) == TYPE_set_word && symbol::resolve(word::symbol_of(c)) != return_)
            return false;
        if (type_of(c) != TYPE_block) continue;
        series_buffer_t* tb = alloc::buffer(c->data2);
        for (int32_t k = 0, m = tb->used() >> 4; k < m; k++) {
            const cell_t* v = tb->head_cell() + k;
            if (type_of(v) == TYPE_word) v = word_in_place(v);
            uint8_t t = v == nullptr ? static_cast<uint8_t>(TYPE_unset) : type_of(v);
            if (t != TYPE_datatype && t != TYPE_typeset && t != TYPE_word && t != TYPE_block)
                return false;
        }
    }
    return true;
}

bool summary_made(const cell_t* fn) {
    if (type_of(fn) != TYPE_function ||
        type_of(alloc::buffer(fn->data3)->head_cell() + 1) == TYPE_block || !quiet_spec_q(fn))
        return false;
    // The cell is read once: the collector may move the buffer that holds it.
    cell_t f = *fn;
    arguments_cache(&f);
    count(C_CACHE_MADE);
    return true;
}

namespace {

constexpr uint32_t RETURN_SLOT = natives::slot_of(natives::id::return_);
constexpr uint32_t IF_INDEX = natives::slot_of(natives::id::if_);
constexpr uint32_t EITHER_INDEX = natives::slot_of(natives::id::either);
constexpr uint32_t UNLESS_INDEX = natives::slot_of(natives::id::unless);
constexpr bool conditional_native_q(uint32_t slot) {
    return slot == IF_INDEX || slot == EITHER_INDEX || slot == UNLESS_INDEX;
}
constexpr uint32_t WHILE_INDEX = natives::slot_of(natives::id::while_);
constexpr uint32_t UNTIL_INDEX = natives::slot_of(natives::id::until);
constexpr uint32_t LOOP_INDEX = natives::slot_of(natives::id::loop);
constexpr uint32_t FOREVER_INDEX = natives::slot_of(natives::id::forever);
constexpr bool loop_native_q(uint32_t slot) {
    return slot == WHILE_INDEX || slot == UNTIL_INDEX || slot == LOOP_INDEX ||
           slot == FOREVER_INDEX;
}
constexpr uint32_t REPEAT_INDEX = natives::slot_of(natives::id::repeat);
constexpr uint32_t FOREACH_INDEX = natives::slot_of(natives::id::foreach);
constexpr uint32_t FORALL_INDEX = natives::slot_of(natives::id::forall);
constexpr bool quoted_loop_q(uint32_t slot) {
    return slot == REPEAT_INDEX || slot == FOREACH_INDEX || slot == FORALL_INDEX;
}
static_assert(IF_INDEX <= SMALL_LIMIT && EITHER_INDEX <= SMALL_LIMIT && UNLESS_INDEX <= SMALL_LIMIT,
              "a conditional's node names its native in the small field");
constexpr uint32_t ALL_INDEX = natives::slot_of(natives::id::all);
constexpr uint32_t ANY_INDEX = natives::slot_of(natives::id::any);
static_assert(ALL_INDEX <= SMALL_LIMIT && ANY_INDEX <= SMALL_LIMIT,
              "all's and any's node names its native in the small field");
constexpr uint32_t CASE_INDEX = natives::slot_of(natives::id::case_);

static_assert(WHILE_INDEX <= SMALL_LIMIT && UNTIL_INDEX <= SMALL_LIMIT &&
                  LOOP_INDEX <= SMALL_LIMIT && FOREVER_INDEX <= SMALL_LIMIT &&
                  REPEAT_INDEX <= SMALL_LIMIT && FOREACH_INDEX <= SMALL_LIMIT &&
                  FORALL_INDEX <= SMALL_LIMIT,
              "a loop's node names its native in the small field");

// Bodies deeper or longer than this are left to the interpreter.
constexpr int32_t MAX_NODES = 4096;
// How deep in a body's nested blocks the methods its paths call are given
// their caches before the build (warm_field_calls).
constexpr int32_t WARM_DEPTH = 8;

// The externals kind of plans: a plan's memory goes back when the function
// holding it is collected.
uint32_t plan_kind = 0;

void release_plan(uintptr_t plan) { lowrt::release(reinterpret_cast<void*>(plan)); }

void print_counters() {
    std::fprintf(stderr, "plans: built %llu, not planned %llu, invalidated %llu, runs %llu\n",
                 static_cast<unsigned long long>(counters[C_BUILD]),
                 static_cast<unsigned long long>(counters[C_NOT_PLANNED]),
                 static_cast<unsigned long long>(counters[C_INVALID]),
                 static_cast<unsigned long long>(counters[C_RUN]));
    // Each count on a line of its own, so a test can read the one it checks;
    // a new route adds its line to a list here.
    struct named_count {
        const char* name;
        uint64_t count;
    };
    auto print_each = [](std::initializer_list<named_count> list) {
        for (const named_count& c : list)
            std::fprintf(stderr, "plans: %s %llu\n", c.name,
                         static_cast<unsigned long long>(c.count));
    };
    print_each({{"native steps", counters[C_STEP]},
                {"native quiet steps", counters[C_QUIET_STEP]},
                {"native quiet branches", counters[C_QUIET_BRANCH]},
                {"repeated calls", counters[C_REPEATED]},
                {"quiet conversions", counters[C_QUIET_TO]},
                {"loop turns", counters[C_TURN]},
                {"leaf native calls", counters[C_LEAF_NATIVE]},
                {"read native calls", counters[C_READ_NATIVE]},
                {"paren paths", counters[C_PAREN_PATH]},
                {"quiet path sets", counters[C_QUIET_PATH]},
                {"quiet set-path leaves", counters[C_QUIET_SETPATH]},

                {"quiet modulos", counters[C_QUIET_MODULO]},
                {"applied frames", counters[C_APPLIED]},
                {"text picks", counters[C_TEXT_PICK]},
                {"part picks", counters[C_PART_PICK]},
                {"scalar part sets", counters[C_SCALAR_PART_SET]},
                {"literal branches", counters[C_LITERAL_BRANCH]},
                {"quiet map calls", counters[C_QUIET_MAP]},
                {"quiet set picks", counters[C_QUIET_SET_PICK]},
                {"quiet step picks", counters[C_QUIET_STEP_PICK]},
                {"shape fields", counters[C_SHAPE_FIELD]},
                {"owner-read plans", counters[C_OWNER_PLAN]},
                {"shared plans", counters[C_SHARED]},
                {"quoted leaf calls", counters[C_QUOTED_LEAVES]},
                {"all-any nodes", counters[C_ALL_ANY]},
                {"all-any quiet nodes", counters[C_ALL_ANY_QUIET]},
                {"case nodes", counters[C_CASE]},
                {"case quiet nodes", counters[C_CASE_QUIET]},
                {"loop nodes", counters[C_LOOP_NODE]},
                {"loop node turns", counters[C_LOOP_NODE_TURN]},
                {"refined library calls", counters[C_REFINED_CALL]},
                {"kept comparator frames", counters[C_KEPT_FRAME]},
                {"helper picks", counters[C_HELPER_PICK]},
                {"callee caches made", counters[C_CACHE_MADE]},
                {"quiet get-word sets", counters[C_QUIET_GET_SET]},
                {"quiet native calls", counters[C_QUIET_CALL]},
                {"sibling plans", counters[C_SIBLING]},
                {"returns landed near", counters[C_NEAR_RETURN]},
                {"breaks and continues landed near", counters[C_NEAR_BREAK]},
                {"helper operands", counters[C_HELPER_OPERAND]},
                {"quiet call conditions", counters[C_CALL_CONDITION]}});
    std::fprintf(stderr, "plans: fallbacks");
    for (int32_t k = 0; k < K_COUNT; k++)
        if (fallbacks[k] != 0)
            std::fprintf(stderr, " %s %llu", kind_names[k],
                         static_cast<unsigned long long>(fallbacks[k]));
    std::fprintf(stderr, "\n");
    print_each({
        {"errors as exits", exits::errors_as_exits},
        {"errors not thrown", exits::errors_not_thrown},
        {"map text keys", map::text_key_probes},
        {"map char keys", map::char_key_probes},
        {"map integer keys", map::integer_key_probes},
        {"map word key scans", map::word_key_scans},
        {"map keys made by one probe", map::made_key_probes},
        {"shaped object compares", object::shaped_compares},
        {"quiet char compares", quiet_char_compares},
        {"quiet date compares", quiet_date_compares},
        {"quiet float compares", quiet_float_compares},
        {"text elements stepped", series::text_elements_stepped},
        {"loop word slots", natives::loop_word_slots},
        {"compose leaf parens", natives::compose_leaf_parens},
        {"text char scans", string::text_chars_scanned},
        {"same text compares", string::same_text_compares},
        {"text replaces", series::routines::text_replaces},
        {"text replace scans", series::routines::text_replace_scans},
        {"plain set operations", block::plain_set_ops},
        {"plain block scans", block::plain_scans},
        {"float key sorts", block::float_key_sorts},
        {"typed key sorts", block::typed_key_sorts},
        {"comparator key sorts", key_sorts},
        {"block heads taken", series::heads_taken},
        {"collect keeps", routine::entry_keeps},
        {"spec caches reused", spec_caches_reused},
        {"quiet change handlers", object::quiet_changes},
        {"extract entries", routine::entry_extracts},
        {"split scans", routine::entry_split_scans},
        {"replace entries", routine::entry_replaces},
        {"repend entries", routine::entry_repends},
        {"plain block appends", block::plain_appends},
        {"plain unit appends", string::plain_unit_appends},
        {"words from plain text", word::plain_texts},
    });
}

pnode_t make(uint8_t kind, int32_t pos, int32_t end, int32_t aux, const cell_t* value,
             uint32_t small = 0) {
    pnode_t n{};
    n.flags = 0;
    n.kind_id = kind;
    n.small_field = static_cast<uint16_t>(small);
    n.pos = pos;
    n.end = end;
    n.aux = aux;
    if (value != nullptr) n.value = *value;
    else n.value = cell_t{TYPE_none, 0, 0, 0};
    return n;
}

// The current value of a word bound outside a function's frame; nullptr
// when it has none to read now.
const cell_t* global_value(const cell_t* w) {
    auto index = static_cast<int32_t>(w->data3);
    node_t ctx = w->data1;
    if (index < 0 || ctx == 0) return nullptr;
    cell_t* c = _context::cell_of(ctx);
    if (c->header & FLAG_STACK_VALUES) return nullptr;
    return alloc::buffer(c->data2)->head_cell() + index;
}

bool plain_q(const cell_t* v) {
    uint8_t t = type_of(v);
    return !callable_q(t) && t != TYPE_unset && t != TYPE_op;
}

// Whether the function's body is one literal or word (the hint LEAF_BODY).
bool leaf_body_q(const cell_t* fn) {
    const cell_t* body = function::more(fn, function::MORE_BODY);
    int32_t head = block::head_index(body);
    series_buffer_t* b = alloc::buffer(body->data2);
    if (head < 0 || (b->used() >> 4) - head != 1) return false;
    uint8_t t = type_of(b->head_cell() + head);
    return t == TYPE_word || inert_q(t);
}

struct builder {
    node_t fn_ctx;
    cell_t fn;  // the function planned
    // The object a method copied from a prototype belongs to (its owner),
    // else 0: its words get BOUND_OWNER, read in the running copy's object.
    node_t owner_ctx = 0;
    // A library function's body: every block of it is library code, and
    // the frames its calls mark carry no interpreted mark.
    bool library = false;
    std::vector<pnode_t> nodes;
    std::vector<cell_t> snapshots;
    // Blocks still to plan: the node whose aux takes their K_BLOCK's index.
    struct pending_t {
        int32_t node;
        cell_t code;
        // A case's block: its branch blocks get nested plans (block()).
        bool cases = false;
    };
    std::vector<pending_t> pending;
    // The words probed where their context's values live, one per binding:
    // a holder's small field names one of them (from 1) until entries()
    // places them after the blocks.
    std::vector<cell_t> probed;
    // Statements next to each other in a block: their first nodes.
    std::vector<std::pair<int32_t, int32_t>> neighbours;
    bool failed = false;

    // Drops the nodes from first on and the blocks they wait for: a pending
    // entry past the nodes kept would give its block's index to whatever
    // node comes to stand there (or to none).
    void drop_from(int32_t first) {
        nodes.resize(static_cast<size_t>(first));
        std::erase_if(pending, [first](const pending_t& q) { return q.node >= first; });
    }

    int32_t emit(const pnode_t& n) {
        nodes.push_back(n);
        if (static_cast<int32_t>(nodes.size()) > MAX_NODES) failed = true;
        return static_cast<int32_t>(nodes.size()) - 1;
    }

    // The interpreted mark of the frames the plan's calls mark.
    uint32_t mark() const { return library ? 0 : frame::INTERPRETED; }

    // Whether the cell is a word holding an operator now.
    static const cell_t* op_value(const cell_t* c) {
        if (type_of(c) != TYPE_word) return nullptr;
        const cell_t* v = global_value(c);
        return v != nullptr && type_of(v) == TYPE_op ? v : nullptr;
    }

    // A word bound where its context's values live (not on the stack) gets
    // that node in its aux: the runner reads it there with no look-up of
    // the context, as a probe's entry is read.
    void word_node(const cell_t* c, int32_t pos) {
        if (c->data1 == fn_ctx && static_cast<int32_t>(c->data3) >= 0) {
            emit(make(K_LOCAL, pos, pos + 1, static_cast<int32_t>(c->data3), c));
            return;
        }
        int32_t values = 0;
        if (static_cast<int32_t>(c->data3) >= 0 && c->data1 != 0) {
            const cell_t* ctx = _context::cell_of(c->data1);
            if (!(ctx->header & FLAG_STACK_VALUES)) values = static_cast<int32_t>(ctx->data2);
        }
        bind_word(emit(make(K_WORD, pos, pos + 1, values, c)));
    }

    // Marks the K_WORD, K_GETWORD or K_SET at i BOUND_OWNER when its word is
    // bound to the planned copy's object, where the runner reads (or stores)
    // it in the running copy's (a K_WORD's aux is kept for the dump).
    void bind_word(int32_t i) {
        pnode_t& n = nodes[static_cast<size_t>(i)];
        if (owner_ctx == 0 || n.value.data1 != owner_ctx || static_cast<int32_t>(n.value.data3) < 0)
            return;
        n.binding = BOUND_OWNER;
        nodes[0].binding = BOUND_OWNER;
    }

    // A call's word and its expected value.
    void call_head(uint8_t kind, const cell_t* c, const cell_t* v, int32_t pos,
                   call_summary_t summary, uint32_t small) {
        emit(make(kind, pos, -1, 0, v, small));
        // end: the node of the values of the word's context, which the
        // context keeps from its making (global_value found it there).
        auto values = static_cast<int32_t>(_context::cell_of(c->data1)->data2);
        // pos: the header of the frame the call marks. A plan runs only for
        // code called from code of its own origin (run_planned_body's origin
        // test, or the library run's code_origin; only code_origin changes
        // the interpreted mark, and it puts the caller's back however it is
        // left), so the mark is known.
        uint32_t header = stack::frame_header(
            c,
            (kind == K_CALL || (kind == K_REFCALL && type_of(v) == TYPE_function) ? frame::FUNC
                                                                                  : frame::NATIVE) |
                mark());
        emit(make(K_WORDREF, static_cast<int32_t>(header), values,
                  static_cast<int32_t>(call_summary::bits(summary)), c));
    }

    // Whether the cell at pos is an issue that stands for itself: every one
    // but the system's name before a block, which raises as it runs
    // (emit_issue).
    static bool issue_value_q(const cell_t* cells, int32_t pos, int32_t end) {
        const cell_t* c = cells + pos;
        if (type_of(c) != TYPE_issue) return false;
        if (pos + 1 >= end || type_of(c + 1) != TYPE_block) return true;
        int32_t s = symbol::resolve(word::symbol_of(c));
        return s != system_symbol && s != system_global_symbol;
    }

    // The expression at pos of cells (end cells), as eval_operand takes it
    // (infix: a right operand, with no lookahead). Returns the position
    // after it, or -1 when that is not known before running it.
    int32_t expression(const cell_t* cells, int32_t pos, int32_t end, bool infix) {
        if (failed) return -1;
        int32_t first = static_cast<int32_t>(nodes.size());
        const cell_t* c = cells + pos;
        uint8_t t = type_of(c);
        int32_t after = -1;
        if (inert_q(t) || issue_value_q(cells, pos, end)) {
            emit(make(K_LIT, pos, pos + 1, 0, c));
            after = pos + 1;
        } else if (t == TYPE_lit_word) {
            // Its value is the word, bound as it stands: a literal.
            cell_t w = *c;
            cell::set_type(&w, TYPE_word);
            emit(make(K_LIT, pos, pos + 1, 0, &w));
            after = pos + 1;
        } else if (t == TYPE_paren) {
            int32_t n = emit(make(K_PAREN, pos, pos + 1, 0, c));
            pending.push_back({n, *c});
            after = pos + 1;
        } else if (t == TYPE_set_word && pos + 1 < end) {
            int32_t n = emit(make(K_SET, pos, -1, 0, c));
            if (c->data1 == fn_ctx && static_cast<int32_t>(c->data3) >= 0)
                nodes[static_cast<size_t>(n)].flags |= SET_LOCAL;
            else bind_word(n);
            after = expression(cells, pos + 1, end, false);
            nodes[n].aux = static_cast<int32_t>(nodes.size()) - n;
            nodes[n].end = after;
            if ((nodes[static_cast<size_t>(n)].flags & SET_LOCAL) && nodes[n].aux == 2 &&
                nodes[static_cast<size_t>(n) + 1].kind() == K_LIT)
                nodes[static_cast<size_t>(n)].flags |= SET_LITERAL;
            return after;  // the value had its lookahead
        } else if (t == TYPE_word) {
            after = word_expression(cells, pos, end);
        } else if (t == TYPE_get_word && static_cast<int32_t>(c->data3) >= 0 && c->data1 != 0) {
            // A read that never calls: its value pushed whatever it is.
            bool own = c->data1 == fn_ctx;
            int32_t i =
                emit(make(K_GETWORD, pos, pos + 1, own ? static_cast<int32_t>(c->data3) : -1, c));
            if (!own) bind_word(i);
            after = pos + 1;
        } else if (t == TYPE_path && paren_path_q(c) && !path_call_q(c)) {
            emit(make(K_PARENPATH, pos, pos + 1, 0, c));
            paren_elements(c);
            nodes[first].aux = static_cast<int32_t>(nodes.size()) - first;
            after = pos + 1;
        } else if (t == TYPE_get_word || t == TYPE_get_path || t == TYPE_lit_path ||
                   (t == TYPE_path && !path_call_q(c))) {
            // The interpreter's own path, for one cell: the walk comes back
            // to the plan after it where it ends there (a path that turns
            // out to call leaves the plan for the rest of its block). A
            // path of two elements is read in place while it can be; one
            // whose field holds a function now is a call, whose extent its
            // arguments' nodes (dropped: the interpreter runs it) tell.
            cell_t fn{};
            int32_t arguments =
                t == TYPE_path && field_path_q(c) ? field_call_arguments(c, &fn) : -1;
            bool planned = arguments >= 0 && type_of(&fn) == TYPE_function;
            int32_t head =
                emit(make(planned                                              ? K_FIELDCALL
                          : t == TYPE_path && field_path_q(c) && arguments < 0 ? K_PATH
                                                                               : K_GENERIC,
                          pos, pos + 1, 0, c, planned ? arguments : 0));
            if (planned) {
                call_summary_t summary = summary_of(&fn);
                int32_t ref = emit(
                    make(K_WORDREF, 0, 0, static_cast<int32_t>(call_summary::bits(summary)), &fn));
                // The short ways count on user code calling user code.
                if (!library && !library_body_q(&fn) && plain_function_q(&fn)) {
                    nodes[ref].flags |= PLAIN_CALL;
                    if (std::memcmp(&fn, &this->fn, sizeof(cell_t)) == 0)
                        nodes[ref].flags |= SELF_CALL;
                }
                field_snapshot(c);
            }
            after = pos + 1;
            for (int32_t i = 0; i < arguments && after >= 0; i++)
                after = after < end ? expression(cells, after, end, false) : -1;
            if (planned) {
                nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
                nodes[head].end = after;
            } else if (arguments > 0 && after >= 0) {
                drop_from(first);
                emit(make(K_GENERIC, pos, after, 0, c));
            }
        } else if (t == TYPE_set_path && pos + 1 < end) {
            // As a set-word: the value's nodes, then the store (eval_path's).
            int32_t n = emit(make(K_SETPATH, pos, -1, 0, c));
            after = expression(cells, pos + 1, end, false);
            if (paren_path_q(c)) paren_elements(c);
            nodes[n].aux = static_cast<int32_t>(nodes.size()) - n;
            nodes[n].end = after;
            return after;  // the value had its lookahead
        } else if (t == TYPE_path && path_call_q(c)) {
            after = refined_call(cells, pos, end);
            if (after < 0 && !failed) {
                drop_from(first);
                after = generic_call(cells, pos, end, refined_arguments(c));
            }
        }
        if (after < 0) {
            drop_from(first);
            emit(make(K_GENERIC, pos, -1, 0, c));
            return -1;
        }
        if (infix) return after;
        int32_t r = lookahead(cells, first, after, end);
        if (r < 0) {
            drop_from(first);
            emit(make(K_GENERIC, pos, -1, 0, c));
        }
        return r;
    }

    // The number of paren elements of the path at c when it is a word and
    // then words, integers, get-words and parens, -1 for any other path.
    static int32_t in_place_parens(const cell_t* c) {
        series_buffer_t* b = alloc::buffer(c->data2);
        auto head = static_cast<int32_t>(c->data1);
        int32_t count = static_cast<int32_t>(b->used() >> 4) - head;
        if (head < 0 || count < 2) return -1;
        const cell_t* cells = b->head_cell() + head;
        if (type_of(cells) != TYPE_word) return -1;
        int32_t parens = 0;
        for (int32_t k = 1; k < count; k++) {
            uint8_t t = type_of(cells + k);
            if (t == TYPE_paren) parens++;
            else if (t != TYPE_word && t != TYPE_integer && t != TYPE_get_word) return -1;
        }
        return parens;
    }

    // Whether the path at c is a word and then words, integers and
    // get-words, the paths read_path_in_place may read.
    static bool field_path_q(const cell_t* c) { return in_place_parens(c) == 0; }

    // Whether the path at c is such a path with parens among its elements:
    // the paths whose parens the plan runs before reading or setting the
    // path in place.
    static bool paren_path_q(const cell_t* c) { return in_place_parens(c) > 0; }

    // A K_PAREN per paren element of the path at c, in its order, each
    // waiting for its block's plan.
    void paren_elements(const cell_t* c) {
        series_buffer_t* b = alloc::buffer(c->data2);
        auto head = static_cast<int32_t>(c->data1);
        int32_t count = static_cast<int32_t>(b->used() >> 4) - head;
        for (int32_t k = 1; k < count; k++) {
            const cell_t* e = b->head_cell() + head + k;
            if (type_of(e) != TYPE_paren) continue;
            int32_t n = emit(make(K_PAREN, -1, k, 0, e));
            pending.push_back({n, *e});
        }
    }

    // The node of the values of the context ctx while it lives, 0 when it
    // has none of its own for good: on the stack, or folded into the
    // context's own node (adding a word moves them out).
    static uint32_t lasting_values(node_t ctx) {
        if (ctx == 0) return 0;
        const cell_t* c = _context::cell_of(ctx);
        if ((c->header & FLAG_STACK_VALUES) || c->data2 == ctx) return 0;
        return c->data2;
    }

    // The three K_ELEMENTs after a field call's K_WORDREF, for the run's
    // short way (plan_field_call_of): the path's head word as it stands
    // (pos: where its value lives, end: where the object's field values
    // live), its field word bound to that object, and the object. All zero
    // (no word matches) when the head is not a word of lasting values that
    // is not an object's own, or the object's values may move.
    void field_snapshot(const cell_t* c) {
        const cell_t* cells = alloc::buffer(c->data2)->head_cell() + c->data1;
        node_t home = cells->data1;
        const cell_t* obj = global_value(cells);
        uint32_t at = lasting_values(home);
        uint32_t fields =
            obj != nullptr && type_of(obj) == TYPE_object ? lasting_values(obj->data1) : 0;
        bool own = home != 0 && home != _context::global_node &&
                   _context::kind_of(_context::cell_of(home)) == _context::KIND_OBJECT;
        if (at == 0 || fields == 0 || own) {
            for (int32_t i = 0; i < 3; i++) emit(make(K_ELEMENT, 0, 0, 0, nullptr));
            return;
        }
        cell_t field = cells[1];
        field.data1 = obj->data1;
        field.data3 = static_cast<uint32_t>(field_index(obj, cells + 1));
        emit(make(K_ELEMENT, static_cast<int32_t>(at), static_cast<int32_t>(fields), 0, cells));
        emit(make(K_ELEMENT, 0, 0, 0, &field));
        emit(make(K_ELEMENT, 0, 0, 0, obj));
    }

    // The index of the field the word sel names in obj (an object), as
    // field_of finds it: where sel was last bound, within obj's shape, else
    // by name (sel last met an object of another shape); -1 when obj is no
    // object or has no such field.
    static int32_t field_index(const cell_t* obj, const cell_t* sel) {
        if (obj == nullptr || type_of(obj) != TYPE_object || type_of(sel) != TYPE_word) return -1;
        auto index = static_cast<int32_t>(sel->data3);
        if (index >= 0 && sel->data1 != 0 &&
            _context::table_of(sel->data1) == _context::table_of(obj->data1))
            return index;
        return _context::find_word(obj->data1, word::symbol_of(sel), true);
    }

    // A function with no arguments cache yet whose cache can be made with
    // no error raised (quiet_spec_q).
    static bool cache_to_make_q(const cell_t* v) {
        return v != nullptr && type_of(v) == TYPE_function &&
               type_of(alloc::buffer(v->data3)->head_cell() + 1) != TYPE_block && quiet_spec_q(v);
    }

    // Gives the functions that the fields of the two-word paths of the block
    // (series from head, and the blocks and parens in it, depth levels
    // down) hold now their arguments caches, before the build, which must
    // not allocate: a method met first while its caller's plan is built
    // (objects of several shapes in one loop) then makes a field call. Each
    // cell is read again after a cache is made (it may collect). So do the
    // functions the words of fn_ctx (the frame the plan reads) hold: a
    // function passed in and not called yet (a closure made for the call)
    // has no call summary, and its word would be planned as a value, a leaf
    // every later call of the plan finds holding a function and leaves to the
    // interpreter, with the native whose argument it is.
    static void warm_field_calls(node_t series, int32_t head, int32_t depth, node_t fn_ctx) {
        for (int32_t i = head; i < alloc::buffer(series)->used() >> 4; i++) {
            const cell_t* c = alloc::buffer(series)->head_cell() + i;
            uint8_t t = type_of(c);
            if ((t == TYPE_block || t == TYPE_paren) && depth > 0) {
                warm_field_calls(c->data2, static_cast<int32_t>(c->data1), depth - 1, fn_ctx);
                continue;
            }
            if (t == TYPE_word && c->data1 == fn_ctx && fn_ctx != NO_CONTEXT) {
                const cell_t* v = head_value(c);
                if (!cache_to_make_q(v)) continue;
                cell_t fn = *v;
                arguments_cache(&fn);
                continue;
            }
            if (t != TYPE_path) continue;
            series_buffer_t* b = alloc::buffer(c->data2);
            if (static_cast<int32_t>(c->data1) < 0 || (b->used() >> 4) - c->data1 != 2) continue;
            const cell_t* cells = b->head_cell() + c->data1;
            const cell_t* obj = head_value(cells);
            int32_t index = field_index(obj, cells + 1);
            const cell_t* v = index < 0 ? nullptr : _context::value_at(obj->data1, index);
            if (!cache_to_make_q(v)) continue;
            cell_t fn = *v;
            arguments_cache(&fn);
        }
    }

    // The number of arguments of the function the field of a path of two
    // words (field_path_q) holds now, its head an object: -1 when it holds
    // anything else or its call summary is not simple. Read with no
    // binding made: the walk binds the element when it runs.
    static int32_t field_call_arguments(const cell_t* c, cell_t* fn = nullptr) {
        series_buffer_t* b = alloc::buffer(c->data2);
        if ((b->used() >> 4) - c->data1 != 2) return -1;  // a longer one is read in place or walks
        const cell_t* cells = b->head_cell() + c->data1;
        const cell_t* obj = head_value(cells);
        int32_t index = field_index(obj, cells + 1);
        if (index < 0) return -1;
        const cell_t* v = _context::value_at(obj->data1, index);
        if (v == nullptr) return -1;
        uint8_t vt = type_of(v);
        if (vt != TYPE_function && vt != TYPE_native && vt != TYPE_action) return -1;
        call_summary_t summary = summary_of(v);
        if (!call_summary::simple_q(summary)) return -1;
        if (fn != nullptr) *fn = *v;
        return call_summary::args(summary);
    }

    // The value the word at w holds now (a function's word read in its
    // frame while that runs); nullptr when it has none to read.
    static const cell_t* head_value(const cell_t* w) {
        if (type_of(w) != TYPE_word) return nullptr;
        auto index = static_cast<int32_t>(w->data3);
        if (index < 0 || w->data1 == 0) return nullptr;
        const cell_t* ctx = _context::cell_of(w->data1);
        if ((ctx->header & FLAG_STACK_VALUES) && ctx->data2 != 0)
            return stack::cell_at(ctx->data2) + index;
        return global_value(w);
    }

    // Whether the path at c starts with a word holding a callable now (a
    // call with refinements, whose extent the builder does not know).
    static bool path_call_q(const cell_t* c) {
        series_buffer_t* b = alloc::buffer(c->data2);
        int32_t head = static_cast<int32_t>(c->data1);
        if (head < 0 || head >= (b->used() >> 4)) return true;
        const cell_t* v = head_value(b->head_cell() + head);
        return v == nullptr || callable_q(type_of(v));
    }

    // A call of the function the path's head word holds now with the
    // refinements its other elements name (K_REFCALL), as call_refined makes
    // it: words naming refinements in the spec's order. Returns the position
    // after its arguments, -1 (nodes left to drop) for any other path, which
    // the interpreter runs.
    int32_t refined_call(const cell_t* cells, int32_t pos, int32_t end) {
        const cell_t* c = cells + pos;
        series_buffer_t* b = alloc::buffer(c->data2);
        auto h = static_cast<int32_t>(c->data1);
        int32_t length = (b->used() >> 4) - h;
        if (h < 0 || length < 2 || length > REFINED_SLOTS_MAX) return -1;
        const cell_t* head = b->head_cell() + h;
        if (type_of(head) != TYPE_word || head->data1 == fn_ctx) return -1;
        const cell_t* v = global_value(head);
        if (v != nullptr && (type_of(v) == TYPE_native || type_of(v) == TYPE_action))
            return refined_native(cells, pos, end, head, v, length);
        if (v == nullptr || type_of(v) != TYPE_function) return -1;
        const cell_t* cache = alloc::buffer(v->data3)->head_cell() + 1;
        uint64_t on = 0;
        if (type_of(cache) != TYPE_block ||
            !refinements_named(cache->data2, head + 1, length - 1, false, &on))
            return -1;
        return function_frame_call(cells, pos, end, head, v, length, on);
    }

    // A call of the function v that the word at head (a path's head word, or
    // the call's own word when length is 1) holds now, with the refinements
    // whose cache entries on names set (K_REFCALL): normal arguments at their
    // own cache entry, the frame's slots known and filling the function's
    // context. A word's call of a function with refinements takes it with
    // none set, the frame fetch_args builds for it. Returns the position
    // after its arguments, -1 (nodes left to drop) for any other call.
    int32_t function_frame_call(const cell_t* cells, int32_t pos, int32_t end, const cell_t* head,
                                const cell_t* v, int32_t length, uint64_t on) {
        const cell_t* cache = alloc::buffer(v->data3)->head_cell() + 1;
        if (type_of(cache) != TYPE_block) return -1;
        // The frame's slots as call_refined fills them, entry by entry; an
        // argument's check reads the entry at its own slot.
        uint32_t layout = 0;
        int32_t slots = 0, locals = 0, arguments = 0;
        bool active = true;
        series_buffer_t* cb = alloc::buffer(cache->data2);
        int32_t entries = cb->used() >> 4;
        for (int32_t i = 0; i < entries; i++) {
            const cell_t* e = cb->head_cell() + i;
            uint32_t slot = SLOT_NONE;
            if (type_of(e) == TYPE_typeset) {
                uint32_t kind = (e->header & ARG_KIND_MASK) >> ARG_KIND_SHIFT;
                if (kind == ARG_RETURN) continue;
                if (active && (kind != ARG_NORMAL || i != slots)) return -1;
                if (active) slot = SLOT_ARGUMENT, arguments++;
            } else if (type_of(e) == TYPE_refinement) {
                active = (on >> i) & 1;
                slot = active ? SLOT_TRUE : SLOT_FALSE;
            } else if (type_of(e) == TYPE_integer) {
                if (locals != 0 || i + 1 != entries) return -1;
                locals = static_cast<int32_t>(integer::get(e));
                continue;
            } else {
                continue;
            }
            if (slots == REFINED_SLOTS_MAX) return -1;
            layout |= slot << (2 * slots++);
        }
        if (slots + std::max(locals, 0) != _context::word_count(function::context_of(v))) return -1;
        auto call = static_cast<int32_t>(nodes.size());
        call_head(K_REFCALL, head, v, pos, call_summary_t{}, static_cast<uint32_t>(arguments));
        nodes[call + 1].aux = length;
        // Run as a plain call's, a library function's, or (compiled, traced)
        // the general run, as the word's own call is.
        bool user = !library && !library_body_q(v);
        if (user && plain_function_q(v)) {
            nodes[call + 1].flags |= PLAIN_CALL;
            if (std::memcmp(v, &fn, sizeof(cell_t)) == 0) nodes[call + 1].flags |= SELF_CALL;
        } else if (plain_function_q(v) && library_body_q(v)) {
            nodes[call + 1].flags |= LIBRARY_CALL;
        }
        emit(make(K_ELEMENT, static_cast<int32_t>(layout), locals, slots, cells + pos));
        for (int32_t k = 1; k < length; k++) emit(make(K_ELEMENT, 0, 0, 0, head + k));
        return call_arguments(cells, pos + 1, end, arguments, call);
    }

    // A native's or action's call with refinements named in its path
    // (K_REFCALL, its callee no function), as call_refined makes it: the
    // normal arguments, then each refinement's arguments after it, none for a
    // refinement left off, and each refinement named answered in the entry's
    // table by the slot of its first argument. The frame K_ELEMENT holds the
    // count of normal arguments in pos; each refinement's K_ELEMENT its cache
    // entry in pos, its argument count in aux and its table index in end.
    // Every argument is a normal one whose cache entries follow each other.
    int32_t refined_native(const cell_t* cells, int32_t pos, int32_t end, const cell_t* head,
                           const cell_t* v, int32_t length) {
        const cell_t* cache = alloc::buffer(v->data3)->head_cell() + 1;
        uint64_t on = 0;
        if (type_of(cache) != TYPE_block ||
            !refinements_named(cache->data2, head + 1, length - 1, true, &on))
            return -1;
        // case/all of a literal block: its node (case has no other
        // refinement to name).
        if (type_of(v) == TYPE_native && v->data1 == CASE_INDEX && length == 2) {
            int32_t after = block_node(cells, pos, end, head, v, call_summary_t{}, K_CASE_ALL);
            if (after != NOT_TAKEN) return after;
        }
        series_buffer_t* cb = alloc::buffer(cache->data2);
        int32_t entries = cb->used() >> 4;
        // The normal arguments of the entries from i on, up to the next
        // refinement: -1 unless they are normal ones followed by no other
        // argument (a return: entry and the locals' count take no slot).
        auto group = [&](int32_t i) {
            int32_t count = 0;
            bool more = true;
            for (; i < entries && type_of(cb->head_cell() + i) != TYPE_refinement; i++) {
                const cell_t* e = cb->head_cell() + i;
                uint32_t kind = (e->header & ARG_KIND_MASK) >> ARG_KIND_SHIFT;
                if (type_of(e) == TYPE_typeset && kind == ARG_NORMAL && more) count++;
                else if (type_of(e) == TYPE_typeset && kind == ARG_RETURN) more = false;
                else if (type_of(e) == TYPE_typeset) return -1;
                else more = false;
            }
            return count;
        };
        int32_t normal = group(0);
        if (normal < 0) return -1;
        int32_t arguments = normal;
        std::vector<pnode_t> elements;
        for (int32_t k = 1; k < length; k++) {
            int32_t r =
                find_refinement(cache->data2, symbol::resolve(word::symbol_of(head + k)), 0);
            int32_t count = r < 0 ? -1 : group(r + 1);
            if (count < 0) return -1;
            arguments += count;
            elements.push_back(make(
                K_ELEMENT, r, static_cast<int32_t>(cb->head_cell()[r].data3) - 1, count, head + k));
        }
        if (arguments > REFINED_SLOTS_MAX) return -1;
        auto call = static_cast<int32_t>(nodes.size());
        call_head(K_REFCALL, head, v, pos, call_summary_t{}, static_cast<uint32_t>(arguments));
        nodes[call + 1].aux = length;
        emit(make(K_ELEMENT, normal, 0, 0, cells + pos));
        for (const pnode_t& e : elements) emit(e);
        return call_arguments(cells, pos + 1, end, arguments, call);
    }

    // A call the interpreter makes of count arguments after pos, which the
    // walk comes back from where it ends as its callee's arity said when
    // built (a callee of another arity then ends elsewhere, and the rest of
    // the block leaves the plan): one K_GENERIC node, its arguments' nodes
    // built for their extent only. -1, nothing emitted, when count is -1
    // (the extent is not known) or an argument's extent is not known.
    int32_t generic_call(const cell_t* cells, int32_t pos, int32_t end, int32_t count) {
        if (count < 0) return -1;
        auto first = static_cast<int32_t>(nodes.size());
        int32_t p = pos + 1;
        for (int32_t i = 0; i < count && p >= 0; i++)
            p = p < end ? expression(cells, p, end, false) : -1;
        drop_from(first);
        if (p < 0) return -1;
        emit(make(K_GENERIC, pos, p, 0, cells + pos));
        return p;
    }

    // A call the interpreter makes of the callable v whose call summary is
    // not simple (arguments taken as they stand, foreach's and repeat's word;
    // a function's refinements): one K_GENERIC node whose end is after its
    // arguments, as generic_call's, so that the plan goes on after it. An
    // argument taken as it stands is one cell, whatever it is (fetch_one
    // takes one), a normal one an expression. -1, nothing emitted, when an
    // argument is missing.
    int32_t spec_call(const cell_t* cells, int32_t pos, int32_t end, const cell_t* v) {
        const cell_t* cache = alloc::buffer(v->data3)->head_cell() + 1;
        if (type_of(cache) != TYPE_block) return -1;
        series_buffer_t* cb = alloc::buffer(cache->data2);
        int32_t entries = cb->used() >> 4;
        auto first = static_cast<int32_t>(nodes.size());
        int32_t p = pos + 1;
        for (int32_t i = 0; i < entries && p >= 0; i++) {
            const cell_t* e = cb->head_cell() + i;
            if (type_of(e) != TYPE_typeset) break;
            uint32_t kind = (e->header & ARG_KIND_MASK) >> ARG_KIND_SHIFT;
            if (kind == ARG_RETURN) continue;
            if (p >= end) p = -1;
            else if (kind == ARG_NORMAL) p = expression(cells, p, end, false);
            else p++;
        }
        drop_from(first);
        if (p < 0) return -1;
        emit(make(K_GENERIC, pos, p, 0, cells + pos));
        return p;
    }

    // The number of arguments of the call call_refined makes of the path at
    // c (word/refinement...) with the callee its head word holds now: the
    // normal arguments and those of the refinements named; -1 for any other
    // path, or arguments taken unevaluated (their extent is no expression's).
    static int32_t refined_arguments(const cell_t* c) {
        series_buffer_t* b = alloc::buffer(c->data2);
        auto h = static_cast<int32_t>(c->data1);
        int32_t length = (b->used() >> 4) - h;
        if (h < 0 || length < 2) return -1;
        const cell_t* head = b->head_cell() + h;
        const cell_t* v = head_value(head);
        if (v == nullptr) return -1;
        uint8_t vt = type_of(v);
        if (vt != TYPE_native && vt != TYPE_action && vt != TYPE_function) return -1;
        const cell_t* cache = alloc::buffer(v->data3)->head_cell() + 1;
        uint64_t on = 0;
        if (type_of(cache) != TYPE_block ||
            !refinements_named(cache->data2, head + 1, length - 1, vt != TYPE_function, &on))
            return -1;
        series_buffer_t* cb = alloc::buffer(cache->data2);
        int32_t entries = cb->used() >> 4;
        int32_t count = 0;
        bool active = true;
        for (int32_t i = 0; i < entries; i++) {
            const cell_t* e = cb->head_cell() + i;
            if (type_of(e) == TYPE_refinement) {
                active = (on >> i) & 1;
            } else if (type_of(e) == TYPE_typeset && active) {
                uint32_t kind = (e->header & ARG_KIND_MASK) >> ARG_KIND_SHIFT;
                if (kind == ARG_RETURN) continue;
                if (kind != ARG_NORMAL) return -1;
                count++;
            }
        }
        return count;
    }

    // The number of arguments of a call of the value v a word of a frame
    // holds now (a function passed as an argument, or kept in a local): -1
    // when it is no callable of a simple call summary.
    static int32_t held_arguments(const cell_t* v) {
        if (v == nullptr || !callable_q(type_of(v))) return -1;
        call_summary_t summary = summary_of(v);
        return call_summary::simple_q(summary) ? call_summary::args(summary) : -1;
    }

    // A call of the function a word of the function's own holds now (an
    // argument, a local): a K_CALL marked HELD_CALL, its callee read in the
    // frame at each run and compared with the one seen here, any other
    // function of the same call summary called as well. Returns the position
    // after its arguments; -1 (nodes left to drop) when v is no function of
    // a simple call summary, or an argument's extent is not known.
    int32_t held_call(const cell_t* cells, int32_t pos, int32_t end, const cell_t* v) {
        if (v == nullptr || type_of(v) != TYPE_function) return -1;
        call_summary_t summary = summary_of(v);
        if (!call_summary::simple_q(summary)) return -1;
        const cell_t* c = cells + pos;
        cell_t expected = *v;  // v is a frame's cell: copied before anything runs
        auto n = call_summary::args(summary);
        auto head = static_cast<int32_t>(nodes.size());
        emit(make(K_CALL, pos, -1, 0, &expected, static_cast<uint32_t>(n)));
        uint32_t header = stack::frame_header(c, frame::FUNC | mark());
        int32_t ref = emit(make(K_WORDREF, static_cast<int32_t>(header), 0,
                                static_cast<int32_t>(call_summary::bits(summary)), c));
        nodes[ref].flags |= HELD_CALL;
        // The short ways count on user code calling user code.
        bool user = !library && !library_body_q(&expected);
        if (user && plain_function_q(&expected)) nodes[ref].flags |= PLAIN_CALL;
        else if (!user && plain_function_q(&expected) && library_body_q(&expected))
            nodes[ref].flags |= LIBRARY_CALL;
        return call_arguments(cells, pos + 1, end, n, head);
    }

    // The nodes of a call's count arguments from p on, the call's node at
    // head closed after them. Returns the position after them, -1 when an
    // argument is missing (the interpreter's error) or its extent unknown.
    int32_t call_arguments(const cell_t* cells, int32_t p, int32_t end, int32_t count,
                           int32_t head) {
        for (int32_t i = 0; i < count && p >= 0; i++) {
            if (p >= end) return -1;
            p = expression(cells, p, end, false);
        }
        nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
        nodes[head].end = p;
        return p;
    }

    int32_t word_expression(const cell_t* cells, int32_t pos, int32_t end) {
        const cell_t* c = cells + pos;
        auto index = static_cast<int32_t>(c->data3);
        // A method's `self` has no slot to read: the get-word's node reads
        // its object (plan_get_word), and leaves a value that would call or
        // fail to the interpreter.
        if (_context::self_value_of(c) != nullptr) {
            emit(make(K_GETWORD, pos, pos + 1, -1, c));
            return pos + 1;
        }
        if (index < 0 || c->data1 == 0) return -1;
        if (c->data1 == fn_ctx || (_context::cell_of(c->data1)->header & FLAG_STACK_VALUES)) {
            if (c->data1 == fn_ctx) {
                int32_t first = static_cast<int32_t>(nodes.size());
                int32_t after = held_call(cells, pos, end, head_value(c));
                if (after >= 0 || failed) return after;
                drop_from(first);
            }
            int32_t after = generic_call(cells, pos, end, held_arguments(head_value(c)));
            if (after >= 0) return after;
            word_node(c, pos);
            return pos + 1;
        }
        const cell_t* v = global_value(c);
        if (v == nullptr) return -1;
        if (plain_q(v)) {
            word_node(c, pos);
            return pos + 1;
        }
        uint8_t vt = type_of(v);
        if (vt == TYPE_op || vt == TYPE_unset) return -1;
        call_summary_t summary = summary_of(v);
        if (!call_summary::simple_q(summary)) {
            // A native with quoted arguments runs from its nodes; any other
            // callee of this kind is left to the interpreter, the plan going on
            // after it.
            auto first = static_cast<int32_t>(nodes.size());
            if (vt == TYPE_native && quoted_loop_q(v->data1) && !library) {
                int32_t p = quoted_loop_node(cells, pos, end, c, v, summary);
                if (p >= 0 || failed) return p;
                drop_from(first);
            }
            int32_t p = vt == TYPE_function ? function_frame_call(cells, pos, end, c, v, 1, 0)
                                            : quoted_native(cells, pos, end, v, summary);
            if (p >= 0 || failed) return p;
            drop_from(first);
            return spec_call(cells, pos, end, v);
        }
        // A routine (the type tests: none? and the like) runs as a native
        // does once its arguments are in; one with locals would need them
        // pushed, which the native's run does not do.
        if (vt == TYPE_routine && call_summary::locals(summary) != 0) return -1;
        auto n = call_summary::args(summary);
        cell_t expected = *v;
        int32_t head = static_cast<int32_t>(nodes.size());
        int32_t p = pos + 1;
        if (int32_t after = all_any(cells, pos, end, c, &expected, summary); after != NOT_TAKEN)
            return after;

        if (vt == TYPE_native && loop_native_q(expected.data1) && !library) {
            int32_t after = loop_node(cells, pos, end, c, &expected, summary);
            if (after >= 0 || failed) return after;
            drop_from(head);
        }
        if (vt == TYPE_native && expected.data1 == RETURN_SLOT) {
            if (!call_summary::simple_with(summary, 1, 0)) return -1;
            call_head(K_RETURN, c, &expected, pos, summary, 1);
        } else if (vt == TYPE_native && conditional_native_q(expected.data1)) {
            // `if` and `unless` take a condition and a branch, `either` two
            // branches: the runner counts on that.
            if (n != (expected.data1 == EITHER_INDEX ? 3 : 2) ||
                !call_summary::later_blocks_q(summary) || native_table == nullptr ||
                native_table[expected.data1] == nullptr)
                return -1;
            call_head(K_COND, c, &expected, pos, summary, expected.data1);
            if (p >= end) return -1;
            p = expression(cells, p, end, false);
            const pnode_t& cond = nodes[static_cast<size_t>(head) + 2];
            if (p >= 0 && call_summary::first_any_q(summary) && !(cond.flags & PROBE)) {
                uint8_t k = cond.kind();
                if ((cond.flags & SIMPLE_INFIX) && (cond.value.data1 & INFIX_LANE))
                    nodes[static_cast<size_t>(head) + 1].flags |= LANE_CONDITION;
                else if (k == K_LIT || k == K_LOCAL || k == K_WORD)
                    nodes[static_cast<size_t>(head) + 1].flags |= LEAF_CONDITION;
            }
            for (int32_t i = 1; i < n && p >= 0; i++) {
                if (p >= end || type_of(cells + p) != TYPE_block || op_value_after(cells, p, end))
                    return -1;
                int32_t b = emit(make(K_BRANCH, p, p + 1, 0, cells + p));
                if (p + 1 < end && type_of(cells + p + 1) == TYPE_word) probe(b, cells + p + 1);
                pending.push_back({b, cells[p]});
                p++;
            }
            if (p >= 0 && own_word_after(nodes[nodes.size() - 1], c, cells, p, end))
                nodes[static_cast<size_t>(head) + 1].flags |= OWN_WORD_AFTER;
            nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
            nodes[head].end = p;
            return p;
        } else if (vt == TYPE_function) {
            call_head(K_CALL, c, &expected, pos, summary, static_cast<uint32_t>(n));
            // The short ways count on user code calling user code.
            bool user = !library && !library_body_q(&expected);
            if (user && std::memcmp(&expected, &fn, sizeof(cell_t)) == 0)
                nodes[head + 1].flags |= SELF_CALL;
            if (!user && plain_function_q(&expected) && library_body_q(&expected)) {
                nodes[head + 1].flags |= LIBRARY_CALL;
                // Its one argument is seen to be a leaf below.
                if (n == 1 && call_summary::locals(summary) == 0 &&
                    picked_index(&expected, nullptr) != 0)
                    nodes[head + 1].flags |= LEAF_PICK;
            }
            // empty?'s entry answers as a pick helper does (helper_emptied).
            if (!user && n == 1 && empty_function_q(&expected)) nodes[head + 1].flags |= LEAF_PICK;
            if (user && plain_function_q(&expected)) {
                nodes[head + 1].flags |= PLAIN_CALL;
                // Its one argument is seen to be a leaf below.
                if (n <= 1 && call_summary::locals(summary) == 0 && leaf_body_q(&expected))
                    nodes[head + 1].flags |= LEAF_BODY;
            }
        } else {
            call_head(K_NATIVE, c, &expected, pos, summary, static_cast<uint32_t>(n));
            if (n == 2 && fast_op_of(vt, expected.data1) != FAST_NONE)
                nodes[head + 1].flags |= FAST_NATIVE;
        }
        for (int32_t i = 0; i < n && p >= 0; i++) {
            if (p >= end) return -1;  // a missing argument: the interpreter's error
            p = expression(cells, p, end, false);
        }
        if (n == 1 && p >= 0) {
            uint8_t k = nodes[static_cast<size_t>(head) + 2].kind();
            // A pick helper's argument may be a nest read with nothing run
            // as well (`first first b`).
            if (k != K_LOCAL && k != K_WORD && k != K_LIT)
                nodes[head + 1].flags &= nest_q(static_cast<size_t>(head) + 2, QUIET_NEST - 1)
                                             ? ~LEAF_BODY
                                             : ~(LEAF_BODY | LEAF_PICK);
        }
        if (p >= 0 && nodes[head].kind() == K_NATIVE)
            nodes[head + 1].flags |=
                leaf_arguments(static_cast<size_t>(head), n, &expected, nodes.size());
        nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
        nodes[head].end = p;
        return p;
    }

    // The typesets of a native's or action's arguments, from its cache;
    // nullptr while it has none.
    static const cell_t* argument_types(const cell_t* callee) {
        const cell_t* cache = alloc::buffer(callee->data3)->head_cell() + 1;
        if (type_of(cache) != TYPE_block) return nullptr;
        return alloc::buffer(cache->data2)->head_cell();
    }

    // Whether the node at i is an argument READ_ARGUMENTS reads with
    // nothing run besides leaves: a path read in place, two integers' lane
    // or a call of pick of a leaf block by a leaf or a quiet chain (which
    // only chain_picks sees: QUIET_CHAIN is marked once the plan is built).
    bool read_argument_q(size_t i) const {
        const pnode_t& a = nodes[i];
        if (a.kind() == K_PATH) return true;
        if (a.kind() == K_INFIX)
            return (a.flags & SIMPLE_INFIX) && (a.value.data1 & INFIX_LANE) && a.small() == 1;
        return nest_q(i, QUIET_NEST);
    }

    // Whether the node at i is a call the runner reads with nothing run
    // (quiet_nested), depth calls deep at most: a pick helper's call on a
    // leaf (LEAF_PICK), or a call of pick whose block is a leaf or such a
    // call and whose index is a leaf, a quiet chain or such a call. Its
    // subtrees' sizes read as before COMPOUND is set, so that it serves
    // while the plan is built and after.
    bool nest_q(size_t i, int32_t depth) const {
        const pnode_t& a = nodes[i];
        if (depth <= 0) return false;
        auto leaf = [](uint8_t k) { return k == K_LOCAL || k == K_WORD || k == K_LIT; };
        if (a.kind() == K_CALL)
            return a.small() == 1 && (nodes[i + 1].flags & LEAF_PICK) &&
                   (leaf(nodes[i + CALL_ARGUMENTS].kind()) ||
                    nest_q(i + CALL_ARGUMENTS, depth - 1));
        if (a.kind() != K_NATIVE || a.small() != 2 || type_of(&a.value) != TYPE_action ||
            a.value.data1 + 1 != ACT_pick)
            return false;
        size_t b = i + CALL_ARGUMENTS;
        const pnode_t& block = nodes[b];
        size_t n = b + (compound_kinds[block.kind()] ? static_cast<size_t>(block.aux) : 1);
        const pnode_t& index = nodes[n];
        return (leaf(block.kind()) || nest_q(b, depth - 1)) &&
               (leaf(index.kind()) || (index.flags & QUIET_CHAIN) || nest_q(n, depth - 1));
    }

    // The mark of the native node at head, of count arguments, calling
    // expected: LEAF_ARGUMENTS where each argument is a leaf, READ_ARGUMENTS
    // where each is a leaf or read_argument_q's and one at least is not a
    // leaf, 0 for anything else; and the callee an entry run_entry runs as it
    // stands (not a routine, no fast operation, not a pick, poke or to its
    // frameless way tries first). stop: the node after the last argument's.
    uint32_t leaf_arguments(size_t head, int32_t count, const cell_t* expected, size_t stop) const {
        uint8_t vt = type_of(expected);
        uint32_t act = expected->data1 + 1;
        if ((vt != TYPE_native && vt != TYPE_action) ||
            (nodes[head + 1].flags & (FAST_NATIVE | QUOTED_ARGS)) ||
            (vt == TYPE_native && conditional_native_q(expected->data1)) ||
            (vt == TYPE_action &&
             ((act == ACT_pick && count == 2) || (act == ACT_poke && count == 3) ||
              (act == ACT_to && count == 2))))
            return 0;
        const cell_t* types = nullptr;
        bool reads = false;
        size_t a = head + CALL_ARGUMENTS;
        // COMPOUND is not set yet: a subtree's size is its kind's to say.
        for (int32_t i = 0; i < count;
             i++, a += compound_kinds[nodes[a].kind()] ? static_cast<size_t>(nodes[a].aux) : 1) {
            uint8_t k = nodes[a].kind();
            if (k == K_LIT) {
                // The runner takes a literal unchecked: one the callee
                // refuses is the general way's error.
                if (types == nullptr) types = argument_types(expected);
                if (types == nullptr || !plain_value_q(type_of(&nodes[a].value)) ||
                    !typeset::has_q(types + i, type_of(&nodes[a].value)))
                    return 0;
            } else if (k != K_LOCAL && k != K_WORD) {
                if (!read_argument_q(a)) return 0;
                reads = true;
            }
        }
        if (a != stop) return 0;
        return reads ? READ_ARGUMENTS : LEAF_ARGUMENTS;
    }

    // Whether every argument of the quoted native's node at head is one
    // leaf node: the runner reads them all with nothing run, checked against
    // the descriptor there (plan_quoted_leaves).
    bool quoted_leaves_q(int32_t head, int32_t count) const {
        for (int32_t i = 0; i < count; i++) {
            uint8_t k = nodes[static_cast<size_t>(head + CALL_ARGUMENTS + i)].kind();
            if (k != K_LIT && k != K_LOCAL && k != K_WORD) return false;
        }
        return static_cast<int32_t>(nodes.size()) == head + CALL_ARGUMENTS + count;
    }

    // A call of a native or action whose arguments are described
    // (fetch_described) with quoted ones among them: `foreach v b [...]`,
    // `repeat i n [...]`. A quoted argument is the cell the call takes as it
    // stands, a K_LIT with no probe: fetch_one looks for no operator after
    // it. A paren, get-word or get-path there is evaluated by the call, and
    // left to the interpreter. Returns the position after the arguments, -1
    // for any other callee (the interpreter's path).
    int32_t quoted_native(const cell_t* cells, int32_t pos, int32_t end, const cell_t* v,
                          call_summary_t summary) {
        uint8_t vt = type_of(v);
        if (vt != TYPE_native && vt != TYPE_action) return -1;
        const cell_t* cache = alloc::buffer(v->data3)->head_cell() + 1;
        if (type_of(cache) != TYPE_block) return -1;
        const entry_arguments* d = described(vt, v->data1, cache->data2);
        if (d == nullptr || d->count == 0) return -1;
        bool quoted = false;
        for (int32_t k = 0; k < d->count; k++) {
            // The runner checks argument k against entry k.
            if (d->entry[k] != k) return -1;
            quoted = quoted || d->kind[k] == ARG_LIT;
        }
        if (!quoted) return -1;
        const cell_t* c = cells + pos;
        cell_t expected = *v;
        int32_t head = static_cast<int32_t>(nodes.size());
        call_head(K_NATIVE, c, &expected, pos, summary, d->count);
        nodes[static_cast<size_t>(head) + 1].flags |= QUOTED_ARGS;
        int32_t p = pos + 1;
        for (int32_t k = 0; k < d->count && p >= 0; k++) {
            if (p >= end) return -1;  // a missing argument: the interpreter's error
            if (d->kind[k] != ARG_LIT) {
                p = expression(cells, p, end, false);
                continue;
            }
            uint8_t t = type_of(cells + p);
            if (t == TYPE_paren || t == TYPE_get_word || t == TYPE_get_path) return -1;
            emit(make(K_LIT, p, p + 1, 0, cells + p));
            p++;
        }
        if (p >= 0 && quoted_leaves_q(head, d->count))
            nodes[static_cast<size_t>(head) + 1].flags |= LEAF_ARGUMENTS;
        nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
        nodes[head].end = p;
        return p;
    }

    // A call of `all`, `any` or `case` (the native v, its word c at pos)
    // whose argument is a literal block with no operator after it: a
    // K_ALLANY or K_CASE whose K_BRANCH holds the block, planned as a branch
    // is (a case's own branch blocks as branches too). NOT_TAKEN, with
    // nothing emitted, for any other call.
    static constexpr int32_t NOT_TAKEN = -2;
    int32_t all_any(const cell_t* cells, int32_t pos, int32_t end, const cell_t* c, const cell_t* v,
                    call_summary_t summary) {
        bool cases = v->data1 == CASE_INDEX;
        if (type_of(v) != TYPE_native ||
            (v->data1 != ALL_INDEX && v->data1 != ANY_INDEX && !cases) ||
            call_summary::args(summary) != 1)
            return NOT_TAKEN;
        return block_node(cells, pos, end, c, v, summary, cases ? K_CASE : K_ALLANY);
    }

    // all_any's node of kind k, or case/all's (K_CASE_ALL, c the path's
    // head word), past its test of the callee.
    int32_t block_node(const cell_t* cells, int32_t pos, int32_t end, const cell_t* c,
                       const cell_t* v, call_summary_t summary, uint8_t k) {
        int32_t p = pos + 1;
        bool cases = k != K_ALLANY;
        if (native_table == nullptr || native_table[v->data1] == nullptr || p >= end ||
            type_of(cells + p) != TYPE_block || op_value_after(cells, p, end))
            return NOT_TAKEN;
        int32_t head = static_cast<int32_t>(nodes.size());
        call_head(k, c, v, pos, summary, v->data1);
        int32_t b = emit(make(K_BRANCH, p, p + 1, 0, cells + p));
        if (p + 1 < end && type_of(cells + p + 1) == TYPE_word) probe(b, cells + p + 1);
        pending.push_back({b, cells[p], cases});
        nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
        nodes[head].end = p + 1;
        return p + 1;
    }

    // A call of while, until, forever or loop whose blocks are written in the call
    // (`while [x < n] [...]`): a K_LOOP, each block a K_BRANCH whose nested
    // plan the node runs turn by turn (plans/loops.cpp), loop's count an
    // expression before its block. Library code keeps the native, whose
    // turns give no position back to it. -1 for any other shape: the
    // caller plans the call as any native's.
    int32_t loop_node(const cell_t* cells, int32_t pos, int32_t end, const cell_t* c,
                      const cell_t* expected, call_summary_t summary) {
        uint32_t which = expected->data1;
        int32_t count = call_summary::args(summary);
        const cell_t* types = argument_types(expected);
        int32_t blocks = which == UNTIL_INDEX || which == FOREVER_INDEX ? 1 : 2;
        if (count != blocks || !call_summary::simple_q(summary) || types == nullptr ||
            native_table == nullptr || native_table[which] == nullptr)
            return -1;
        auto head = static_cast<int32_t>(nodes.size());
        call_head(K_LOOP, c, expected, pos, summary, which);
        int32_t p = pos + 1;
        int32_t i = 0;
        if (which == LOOP_INDEX) {
            if (p >= end) return -1;
            p = expression(cells, p, end, false);
            i = 1;
        }
        for (; i < count && p >= 0; i++) {
            if (p >= end || type_of(cells + p) != TYPE_block || op_value_after(cells, p, end) ||
                !typeset::has_q(types + i, TYPE_block))
                return -1;
            int32_t b = emit(make(K_BRANCH, p, p + 1, 0, cells + p));
            if (p + 1 < end && type_of(cells + p + 1) == TYPE_word) probe(b, cells + p + 1);
            pending.push_back({b, cells[p]});
            p++;
        }
        nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
        nodes[head].end = p;
        return p;
    }

    // A call of repeat, foreach or forall whose body is written in the call
    // (`foreach v b [...]`): a K_LOOP as loop_node's, its quoted word a
    // K_LIT taken as it stands (the runner checks it against the
    // descriptor), the count or series an expression, the body a K_BRANCH.
    // -1 for any other shape: the caller plans it as a quoted native.
    int32_t quoted_loop_node(const cell_t* cells, int32_t pos, int32_t end, const cell_t* c,
                             const cell_t* v, call_summary_t summary) {
        uint32_t which = v->data1;
        int32_t count = which == FORALL_INDEX ? 2 : 3;
        const cell_t* cache = alloc::buffer(v->data3)->head_cell() + 1;
        if (type_of(cache) != TYPE_block || native_table == nullptr ||
            native_table[which] == nullptr)
            return -1;
        const entry_arguments* d = described(TYPE_native, which, cache->data2);
        if (d == nullptr || d->count != count || d->kind[0] != ARG_LIT) return -1;
        for (int32_t k = 0; k < count; k++)
            if (d->entry[k] != k || (k > 0 && d->kind[k] != ARG_NORMAL)) return -1;
        int32_t p = pos + 1;
        if (p >= end) return -1;
        uint8_t t = type_of(cells + p);
        if (t == TYPE_paren || t == TYPE_get_word || t == TYPE_get_path) return -1;
        cell_t expected = *v;
        auto head = static_cast<int32_t>(nodes.size());
        call_head(K_LOOP, c, &expected, pos, summary, which);
        emit(make(K_LIT, p, p + 1, 0, cells + p));
        p++;
        if (count == 3) {
            if (p >= end) return -1;
            p = expression(cells, p, end, false);
        }
        if (p < 0 || p >= end || type_of(cells + p) != TYPE_block || op_value_after(cells, p, end))
            return -1;
        int32_t b = emit(make(K_BRANCH, p, p + 1, 0, cells + p));
        if (p + 1 < end && type_of(cells + p + 1) == TYPE_word) probe(b, cells + p + 1);
        pending.push_back({b, cells[p]});
        p++;
        nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
        nodes[head].end = p;
        return p;
    }

    // Whether the word after the last branch, which it probes, is the
    // conditional's word c bound alike (not a word of the function's own,
    // whose values move with its frame).
    bool own_word_after(const pnode_t& last, const cell_t* c, const cell_t* cells, int32_t p,
                        int32_t end) const {
        if (p >= end || (last.flags & (PROBE | PROBE_LOCAL)) != PROBE) return false;
        const cell_t* w = cells + p;
        return type_of(w) == TYPE_word && w->data1 == c->data1 && w->data3 == c->data3 &&
               w->data1 != fn_ctx && w->data1 != 0;
    }

    // Marks node i to probe the word w after it for an operator (first_ref:
    // an operator chain's first K_WORDREF).
    void probe(int32_t i, const cell_t* w, int32_t first_ref = -1) {
        // The interpreter's run of a generic node makes its own lookahead.
        if (nodes[i].kind() == K_GENERIC) return;
        nodes[i].flags |= PROBE;
        uint8_t k = nodes[i].kind();
        int32_t holder = i;
        if (k == K_CALL || k == K_NATIVE || k == K_COND || k == K_LOOP || k == K_REFCALL ||
            k == K_FIELDCALL || k == K_ALLANY || k == K_CASE || k == K_CASE_ALL)
            holder = i + 1;  // its K_WORDREF
        else if (k == K_PARENPATH) holder = i + 1;  // its first K_PAREN, never probed itself
        else if (k == K_INFIX) holder = first_ref;
        else if (k != K_LIT && k != K_LOCAL && k != K_WORD && k != K_PAREN && k != K_BRANCH &&
                 k != K_PATH && k != K_GETWORD)
            return;
        if (holder < 0) return;
        auto index = static_cast<uint32_t>(w->data3);
        if (w->data1 == fn_ctx) {
            if (index > SMALL_LIMIT) return;
            nodes[i].flags |= PROBE_LOCAL;
            nodes[holder].small_field |= static_cast<uint16_t>(index);
            return;
        }
        if (static_cast<int32_t>(index) < 0 || w->data1 == 0 ||
            (_context::cell_of(w->data1)->header & FLAG_STACK_VALUES))
            return;
        size_t e = 0;
        while (e < probed.size() && (probed[e].data1 != w->data1 || probed[e].data3 != w->data3))
            e++;
        if (e == probed.size()) probed.push_back(*w);
        if (e + 1 <= SMALL_LIMIT) nodes[holder].small_field |= static_cast<uint16_t>(e + 1);
    }

    // The entry nodes of the words probed where their context's values
    // live, after the blocks; each holder's small field turns from the
    // word's number into its entry's index, or 0 where that does not fit.
    // After COMPOUND is set (probe_holder reads it).
    void entries() {
        auto base = static_cast<int32_t>(nodes.size()) - 1;
        for (const cell_t& w : probed) {
            if (static_cast<int32_t>(nodes.size()) > static_cast<int32_t>(SMALL_LIMIT)) break;
            auto values = static_cast<int32_t>(_context::cell_of(w.data1)->data2);
            nodes.push_back(make(K_WORD, -2, -2, values, &w));
            bind_word(static_cast<int32_t>(nodes.size()) - 1);
        }
        for (int32_t i = 1; i <= base; i++) {
            const pnode_t& n = nodes[static_cast<size_t>(i)];
            if (n.kind() == K_WORDREF || (n.flags & (PROBE | PROBE_LOCAL)) != PROBE) continue;
            pnode_t& h = nodes[static_cast<size_t>(probe_holder(&n) - nodes.data())];
            if (h.small() == 0) continue;  // probe() found no entry for it
            int32_t at = base + static_cast<int32_t>(h.small());
            h.small_field = 0;
            if (at < static_cast<int32_t>(nodes.size())) h.small_field = static_cast<uint16_t>(at);
        }
    }

    // Where the lane of a simple operator reads the leaf n, as its right
    // operand: the frame (0), INFIX_RIGHT_GLOBAL or INFIX_RIGHT_LITERAL; -1
    // for a word whose context's values are on the stack. A word read where
    // its context's values live gets that node in its aux.
    static int32_t operand_source(pnode_t& n) {
        if (n.kind() == K_LOCAL) return 0;
        if (n.kind() == K_LIT) return INFIX_RIGHT_LITERAL;
        const cell_t* c = _context::cell_of(n.value.data1);
        if (c->header & FLAG_STACK_VALUES) return -1;
        n.aux = static_cast<int32_t>(c->data2);
        return INFIX_RIGHT_GLOBAL;
    }

    // Whether a word holding an operator follows the cell at p.
    static bool op_value_after(const cell_t* cells, int32_t p, int32_t end) {
        return p + 1 < end && op_value(cells + p + 1) != nullptr;
    }

    // The infix lookahead after the value whose nodes start at first and
    // end at after: an operator chain becomes a K_INFIX around them, any
    // other word there a probe.
    int32_t lookahead(const cell_t* cells, int32_t first, int32_t after, int32_t end) {
        if (after < 0 || after >= end || type_of(cells + after) != TYPE_word) return after;
        if (op_value(cells + after) == nullptr) {
            probe(first, cells + after);
            return after;
        }
        std::vector<pnode_t> left(nodes.begin() + first, nodes.end());
        nodes.resize(first);
        int32_t head = emit(make(K_INFIX, left[0].pos, -1, 0, nullptr));
        for (const pnode_t& n : left) emit(n);
        // The left operand's nodes moved up by one: so do the blocks they wait for.
        for (pending_t& q : pending)
            if (q.node >= first) q.node++;
        int32_t p = after;
        uint32_t steps = 0;
        int32_t first_ref = -1;
        while (p >= 0 && p < end) {
            const cell_t* w = cells + p;
            const cell_t* v = op_value(w);
            if (v == nullptr) break;
            if (p + 1 >= end) return -1;
            fast_op f = fast_op_of(v);
            // `//` wraps a function: a step of its own only where its right
            // operand is a leaf, as below; called, it is no native.
            bool modulo = f == FAST_NONE && modulo_op_q(v);
            if (modulo) f = FAST_MODULO;
            const cell_t* right = cells + p + 1;
            bool fast = false;
            if (f != FAST_NONE &&
                (modulo || start_up_value(op::wrapped_type(v), v->data1) != nullptr)) {
                if (inert_q(type_of(right)) || issue_value_q(cells, p + 1, end)) fast = true;
                else if (type_of(right) == TYPE_word) {
                    if (right->data1 == fn_ctx ||
                        (right->data1 != 0 &&
                         (_context::cell_of(right->data1)->header & FLAG_STACK_VALUES))) {
                        fast = true;
                    } else {
                        const cell_t* rv = global_value(right);
                        fast = rv != nullptr && plain_q(rv);
                    }
                } else if (type_of(right) == TYPE_path) {
                    // Read in place by the step, which leaves it to the
                    // operator loop when it reaches anything else.
                    fast = field_path_q(right) && !path_call_q(right) &&
                           field_call_arguments(right) < 0;
                }
            }
            call_summary_t summary{};
            if (!fast) {
                // The operator is called: a native or action of two normal
                // arguments, as the lookahead calls it. The same op! has the
                // same arguments cache: once made, a cache is never made again.
                uint8_t ct = op::wrapped_type(v);
                cell_t callee = *v;
                callee.header = ct;
                summary = summary_of(&callee);
                if ((ct != TYPE_native && ct != TYPE_action) ||
                    !call_summary::simple_with(summary, 2))
                    return -1;
            }
            emit(make(K_OP, p, -1, 0, v, fast ? static_cast<uint32_t>(f) : 0));
            // A called operator's word keeps the operation too: its result
            // is computed in place when both operands are integers. end: the
            // node of the values of the word's context, as for a call; pos
            // the header of the frame a called operator marks, as for a call.
            auto values = static_cast<int32_t>(_context::cell_of(w->data1)->data2);
            auto header = static_cast<int32_t>(stack::frame_header(w, frame::NATIVE | mark()));
            int32_t ref = emit(make(K_WORDREF, header, values, static_cast<int32_t>(f), w));
            if (call_summary::any_types_q(summary)) nodes[ref].flags |= OPERATOR_ANY_TYPES;
            int32_t step = static_cast<int32_t>(nodes.size()) - 2;
            if (first_ref < 0) first_ref = step + 1;
            if (fast) {
                if (type_of(right) == TYPE_word) word_node(right, p + 1);
                else if (type_of(right) == TYPE_path) emit(make(K_PATH, p + 1, p + 2, 0, right));
                else emit(make(K_LIT, p + 1, p + 2, 0, right));
                p += 2;
            } else {
                p = expression(cells, p + 1, end, true);
            }
            // A called step's end is not read: its place holds the header
            // of the callee pushed under the left operand, the operator's
            // native or action with its flags, its wrapped type cleared.
            if (fast) nodes[step].end = p;
            else
                nodes[step].end = static_cast<int32_t>(
                    (v->header & ~(HEADER_TYPE_MASK | (0xFFu << op::WRAPPED_SHIFT))) |
                    op::wrapped_type(v));
            steps++;
        }
        if (p < 0 || steps > SMALL_LIMIT) return -1;
        nodes[head].small_field = static_cast<uint16_t>(steps);
        // left op right, both leaves, computed in place: run inline.
        auto leaf = [](const pnode_t& n) {
            return n.kind() == K_LIT || n.kind() == K_LOCAL || n.kind() == K_WORD;
        };
        if (steps == 1 && nodes.size() == static_cast<size_t>(head) + 5 && leaf(nodes[head + 1]) &&
            nodes[head + 2].small() != 0 && leaf(nodes[head + 4])) {
            nodes[head].flags |= SIMPLE_INFIX;
            int32_t left = operand_source(nodes[head + 1]);
            int32_t right = operand_source(nodes[head + 4]);
            uint32_t lane = 0;
            if (left >= 0 && right >= 0)
                lane = INFIX_LANE | static_cast<uint32_t>(left) << 2 | static_cast<uint32_t>(right);
            nodes[head].value = cell_t{TYPE_integer, lane, nodes[head + 2].small(), 0};
        }
        nodes[head].aux = static_cast<int32_t>(nodes.size()) - head;
        nodes[head].end = p;
        if (p < end && type_of(cells + p) == TYPE_word) probe(head, cells + p, first_ref);
        if ((nodes[head].flags & (SIMPLE_INFIX | PROBE_LOCAL)) == (SIMPLE_INFIX | PROBE_LOCAL))
            nodes[head].value.data3 = nodes[first_ref].small() * sizeof(cell_t);
        return p;
    }

    // left op (leaf): one step, a leaf on the left, a called operator that
    // stands for a fast operation and a paren of one leaf on the right,
    // which the runner's lane takes as it takes two leaves. After every
    // block is planned: ONE_LEAF is known only then.
    void paren_lanes() {
        auto leaf = [](const pnode_t& n) {
            return n.kind() == K_LIT || n.kind() == K_LOCAL || n.kind() == K_WORD;
        };
        for (size_t i = 0; i + 4 < nodes.size(); i++) {
            pnode_t& n = nodes[i];
            if (n.kind() != K_INFIX || n.aux != 5 || n.small() != 1 || (n.flags & SIMPLE_INFIX))
                continue;
            const pnode_t& op = nodes[i + 2];
            const pnode_t& ref = nodes[i + 3];
            const pnode_t& right = nodes[i + 4];
            if (!leaf(nodes[i + 1]) || op.small() != 0 || ref.aux == FAST_NONE ||
                right.kind() != K_PAREN ||
                !(nodes[static_cast<size_t>(right.aux)].flags & ONE_LEAF))
                continue;
            n.flags |= SIMPLE_INFIX;
            uint32_t offset = (n.flags & PROBE_LOCAL) ? ref.small() * sizeof(cell_t) : 0;
            n.value = cell_t{TYPE_integer, INFIX_PAREN, static_cast<uint32_t>(ref.aux), offset};
        }
    }

    // The operator chains a run computes with nothing run (QUIET_CHAIN,
    // plans/quiet.cpp): every operand a leaf, a path or a paren of one such
    // leaf, chain or pick of two leaves, every step a fast operation or a
    // called operator that stands for one with such a paren on its right;
    // parens nested QUIET_DEPTH deep at most, for the room the runner
    // checks. A paren's block comes after the nodes of the chain it is in,
    // so a walk from the last node finds the inner chains marked first.
    // After COMPOUND is set (size_of reads it).
    static constexpr int32_t QUIET_DEPTH = 2;
    // Whether node m is a call of square-root on a leaf or a path, with no
    // probe after it: a right operand a quiet chain computes (its room
    // counted as a paren's).
    bool quiet_root_q(int32_t m) const {
        const pnode_t& o = nodes[static_cast<size_t>(m)];
        if (o.kind() != K_NATIVE || o.small() != 1 || (o.flags & PROBE) ||
            type_of(&o.value) != TYPE_native || o.value.data1 != native_number::square_root - 1)
            return false;
        const pnode_t& a = nodes[static_cast<size_t>(m) + 2];
        uint8_t k = a.kind();
        return (k == K_LOCAL || k == K_WORD || k == K_LIT || k == K_PATH) && !(a.flags & PROBE);
    }
    // Whether node m is a call of pick on two leaves with no probe after it:
    // an operand a quiet chain computes, in a paren or on the right of a
    // step (an operator after either leaf is seen at the run).
    // Or a nest of such picks and pick helpers' calls (nest_q: `1 + first
    // b`, `1 + pick g pick p i`, `(pick pick g r c) > level`); a helper's
    // call only where helpers is set, on the right of a step that is no
    // comparison: what the helpers are given to compare is as often text
    // or words (`(first first leg) = (first second leg)`), which the chain
    // leaves to its own run, and a nest read first for nothing cost legs
    // more than the numbers' nests saved.
    bool quiet_pick_q(int32_t m, bool helpers = false) const {
        const pnode_t& o = nodes[static_cast<size_t>(m)];
        if (o.flags & PROBE) return false;
        if (o.kind() == K_CALL && !helpers) return false;
        if (helpers || !leaf_pick_shape_q(m)) return nest_q(static_cast<size_t>(m), QUIET_NEST);
        return true;
    }
    // Whether node m is a call of pick on two leaves.
    bool leaf_pick_shape_q(int32_t m) const {
        const pnode_t& o = nodes[static_cast<size_t>(m)];
        if (o.kind() != K_NATIVE || o.small() != 2 || type_of(&o.value) != TYPE_action ||
            o.value.data1 + 1 != ACT_pick)
            return false;
        int32_t a = m + 2;
        for (int32_t i = 0; i < 2; i++, a += size_of(&nodes[static_cast<size_t>(a)])) {
            uint8_t k = nodes[static_cast<size_t>(a)].kind();
            if (k != K_LOCAL && k != K_WORD && k != K_LIT) return false;
        }
        return true;
    }
    void quiet_chains() {
        std::vector<int32_t> depth(nodes.size(), -1);
        // The parens an operand nests (0 for a leaf or a path), -1 when not quiet.
        // helpers: a helper's call is taken on the right (quiet_pick_q).
        auto operand = [&](int32_t m, bool right, bool helpers) -> int32_t {
            const pnode_t& o = nodes[static_cast<size_t>(m)];
            uint8_t k = o.kind();
            if (k == K_LOCAL || k == K_WORD || k == K_LIT || k == K_PATH) return 0;
            if (right && (quiet_root_q(m) || quiet_pick_q(m, helpers))) return 1;
            if (k != K_PAREN) return -1;
            const pnode_t& b = nodes[static_cast<size_t>(o.aux)];
            if (b.flags & ONE_LEAF) return 1;
            if ((b.flags & ONE_EXPRESSION) && quiet_pick_q(o.aux + 2)) return 1;
            const pnode_t& c = nodes[static_cast<size_t>(o.aux) + 2];
            if (!(b.flags & ONE_EXPRESSION) || c.kind() != K_INFIX || (c.flags & PROBE) ||
                depth[static_cast<size_t>(o.aux) + 2] < 0)
                return -1;
            return depth[static_cast<size_t>(o.aux) + 2] + 1;
        };
        for (auto i = static_cast<int32_t>(nodes.size()) - 1; i > 0; i--) {
            if (nodes[static_cast<size_t>(i)].kind() != K_INFIX) continue;
            int32_t left = i + 1;
            int32_t d = operand(left, false, false);
            int32_t s = left + size_of(&nodes[static_cast<size_t>(left)]);
            const pnode_t& first_op = nodes[static_cast<size_t>(s)];
            for (uint32_t k = nodes[static_cast<size_t>(i)].small(); k > 0 && d >= 0; k--) {
                int32_t r = s + 2;
                const pnode_t& op = nodes[static_cast<size_t>(s)];
                auto f =
                    static_cast<fast_op>(op.small() != 0 ? static_cast<int32_t>(op.small())
                                                         : nodes[static_cast<size_t>(s) + 1].aux);
                bool helpers = !fast_compare_q(f);
                if (op.small() == 0 && ((nodes[static_cast<size_t>(r)].kind() != K_PAREN &&
                                         !quiet_root_q(r) && !quiet_pick_q(r, helpers)) ||
                                        nodes[static_cast<size_t>(s) + 1].aux == FAST_NONE)) {
                    d = -1;
                    break;
                }
                int32_t o = operand(r, true, helpers);
                d = o < 0 ? -1 : std::max(d, o);
                s = r + size_of(&nodes[static_cast<size_t>(r)]);
            }
            if (d < 0 || d > QUIET_DEPTH) continue;
            depth[static_cast<size_t>(i)] = d;
            pnode_t& chain = nodes[static_cast<size_t>(i)];
            chain.flags |= QUIET_CHAIN;
            // One comparison of two leaves or paths: its operands need not be
            // numbers.
            if (chain.small() == 1 && d == 0 &&
                fast_compare_q(static_cast<fast_op>(first_op.small())))
                chain.flags |= QUIET_COMPARE;
        }
    }

    // Marks QUIET_PARENS the paths with parens whose every paren gives its
    // value with nothing run (quiet_paren_value): one leaf, a pick of two
    // leaves, a quiet chain with no probe after it, or a path read in place
    // (a map keyed by a record's field, sums/(o/region)). After quiet_chains.
    void quiet_paren_paths() {
        auto quiet = [this](const pnode_t& paren) {
            const pnode_t& b = nodes[static_cast<size_t>(paren.aux)];
            if (b.flags & ONE_LEAF) return true;
            if (!(b.flags & ONE_EXPRESSION)) return false;
            const pnode_t& c = nodes[static_cast<size_t>(paren.aux) + 2];
            if (c.kind() == K_PATH) return !(c.flags & PROBE);
            return quiet_pick_q(paren.aux + 2) ||
                   (c.kind() == K_INFIX && (c.flags & QUIET_CHAIN) && !(c.flags & PROBE));
        };
        for (size_t i = 0; i < nodes.size(); i++) {
            pnode_t& n = nodes[i];
            size_t first = i + 1;
            if (n.kind() == K_SETPATH) first += static_cast<size_t>(size_of(&nodes[first]));
            else if (n.kind() != K_PARENPATH) continue;
            size_t last = i + static_cast<size_t>(n.aux);
            if (first == last) continue;
            bool all = true;
            for (size_t p = first; p < last && all; p++) all = quiet(nodes[p]);
            if (all) n.flags |= QUIET_PARENS;
        }
    }

    // Natives whose arguments are leaves and read_argument_q's, a pick by a
    // quiet chain among them (`insert out pick digits n // base + 1`):
    // READ_ARGUMENTS, which the call's build could not see. After
    // quiet_chains.
    void chain_picks() {
        for (size_t i = 0; i + 1 < nodes.size(); i++) {
            const pnode_t& n = nodes[i];
            if (n.kind() != K_NATIVE || (nodes[i + 1].flags & (LEAF_ARGUMENTS | READ_ARGUMENTS)))
                continue;
            uint32_t mark =
                leaf_arguments(i, argument_count(&n), &n.value, i + static_cast<size_t>(n.aux));
            nodes[i + 1].flags |= mark & READ_ARGUMENTS;
        }
    }

    // Conditionals whose condition is a quiet chain, where no lane or leaf
    // takes it, with no probe after it: their condition computed with
    // nothing run, as a lane's (CHAIN_CONDITION). After quiet_chains.
    void chain_conditions() {
        for (size_t i = 0; i + 2 < nodes.size(); i++) {
            if (nodes[i].kind() != K_COND) continue;
            pnode_t& ref = nodes[i + 1];
            const pnode_t& condition = nodes[i + 2];
            if (!(ref.flags & (LANE_CONDITION | LEAF_CONDITION)) &&
                (condition.flags & QUIET_CHAIN) && !(condition.flags & PROBE) &&
                call_summary::first_any_q(callee_summary(&ref)))
                ref.flags |= CHAIN_CONDITION;
        }
    }

    // Marks BODY_RETURN the conditionals of a function's plan with a branch
    // of `return leaf`: the statements of its body (its block is the first
    // planned) and those of every nested block (a loop's, a branch's).
    void body_returns() {
        if (type_of(&fn) != TYPE_function) return;
        auto returns_leaf = [this](const pnode_t& branch) {
            auto b = static_cast<size_t>(branch.aux);
            if (!(nodes[b].flags & ONE_EXPRESSION) || nodes[b + 2].kind() != K_RETURN) return false;
            const pnode_t& a = nodes[b + 4];
            uint8_t k = a.kind();
            return (k == K_LOCAL || k == K_WORD || k == K_LIT) && !(a.flags & PROBE);
        };
        for (size_t i = 0; i < nodes.size(); i++) {
            if (nodes[i].kind() != K_COND) continue;
            size_t last = i + static_cast<size_t>(nodes[i].aux) - 1;
            size_t first = last - (nodes[i].small() == EITHER_INDEX ? 1 : 0);
            for (size_t b = first; b <= last; b++)
                if (returns_leaf(nodes[b])) nodes[i + 1].flags |= BODY_RETURN;
        }
    }

    // Marks PAREN_CALL or PAREN_PATH_CALL the parens whose block is one
    // call.
    void paren_calls() {
        for (pnode_t& n : nodes) {
            if (n.kind() != K_PAREN) continue;
            auto b = static_cast<size_t>(n.aux);
            if (!(nodes[b].flags & ONE_EXPRESSION)) continue;
            if (nodes[b + 2].kind() == K_CALL) n.flags |= PAREN_CALL;
            if (nodes[b + 2].kind() == K_FIELDCALL || nodes[b + 2].kind() == K_REFCALL)
                n.flags |= PAREN_PATH_CALL;
        }
    }

    // The node of statement i whose first act reads the word at the
    // statement's position, and the flag it takes (see ANSWERS_PROBE);
    // nullptr when there is none.
    pnode_t* answering(int32_t i, uint32_t* flag) {
        pnode_t& n = nodes[static_cast<size_t>(i)];
        pnode_t& next = nodes[static_cast<size_t>(i) + 1];
        auto word = [](const pnode_t& m) { return m.kind() == K_LOCAL || m.kind() == K_WORD; };
        *flag = ANSWERS_PROBE;
        if (word(n)) return &n;
        // The lane reads its left operand first; an operator found there
        // leaves it (plan_simple_infix_other).
        if (n.kind() == K_INFIX && (n.flags & SIMPLE_INFIX) && (n.value.data1 & INFIX_LANE) &&
            word(next) && next.pos == n.pos)
            return &next;
        *flag = REF_ANSWERS_PROBE;
        if (n.kind() == K_CALL || n.kind() == K_NATIVE) return &next;
        return nullptr;
    }

    // Leaves the probe of statement first to the read that starts statement
    // second, right after it (see ANSWERS_PROBE). The first is one whose
    // runs skip only their last probe when PROBE is clear, and that leaves
    // its value where plan_answer finds it.
    void leave_probe(int32_t first, int32_t second) {
        pnode_t& a = nodes[static_cast<size_t>(first)];
        uint8_t k = a.kind();
        if (!(a.flags & PROBE) || nodes[static_cast<size_t>(second)].pos != a.end ||
            (k != K_LOCAL && k != K_WORD && k != K_CALL && k != K_NATIVE && k != K_INFIX))
            return;
        uint32_t flag = 0;
        pnode_t* reader = answering(second, &flag);
        if (reader == nullptr) return;
        a.flags &= ~(PROBE | PROBE_LOCAL);
        reader->flags |= flag;
    }

    // A block's nodes: K_BLOCK, K_SNAP, then its expressions as far as
    // their positions are known, then K_END.
    // cases: a case's block, whose cell after each condition, when a block,
    // is a K_BRANCH with a nested plan the K_CASE runs (a K_LIT elsewhere).
    void block(const cell_t* code, bool cases = false) {
        series_buffer_t* b = alloc::buffer(code->data2);
        b->flags |= series_flag::PLANNED;
        // A plan is of one origin: a block of the other would need the
        // other's position and marks.
        if (((b->flags & top_level::LIBRARY_SERIES) != 0) != library) failed = true;
        int32_t end = b->used() >> 4;
        int32_t head = block::head_index(code);
        if (head < 0) head = 0;
        int32_t bi = emit(make(K_BLOCK, head, end, 0, code));
        emit(make(K_SNAP, static_cast<int32_t>(snapshots.size()), end, 0, nullptr));
        const cell_t* cells = b->head_cell();
        snapshots.insert(snapshots.end(), cells, cells + end);
        int32_t pos = head;
        int32_t expressions = 0;
        int32_t previous = -1;
        bool lead = true;  // every statement before the latest a SET_LITERAL
        for (; pos >= 0 && pos < end && !failed; expressions++) {
            auto at = static_cast<int32_t>(nodes.size());
            if (cases && (expressions & 1) && type_of(cells + pos) == TYPE_block) {
                pending.push_back({emit(make(K_BRANCH, pos, pos + 1, 0, cells + pos)), cells[pos]});
                pos++;
            } else {
                pos = expression(cells, pos, end, false);
            }
            if (previous >= 0) {
                // case steps over the cell after a false condition: a node
                // there may never run to answer the condition's probe.
                if (!cases) neighbours.push_back({previous, at});
                if (!(nodes[static_cast<size_t>(previous)].flags & SET_LITERAL)) lead = false;
            }
            previous = at;
        }
        nodes[bi].aux = static_cast<int32_t>(nodes.size()) - bi - 2;
        // Verify mode builds these shapes too: a planned run checks every
        // block of its plan as it begins (verify_plan), so the blocks it
        // takes without the block loop are checked as well.
        if (expressions == 1) {
            nodes[bi].flags |= ONE_EXPRESSION;
            uint8_t k = nodes[static_cast<size_t>(bi) + 2].kind();
            if (k == K_LOCAL || k == K_WORD || k == K_LIT) nodes[bi].flags |= ONE_LEAF;
        } else if (expressions > 1 && lead) {
            nodes[bi].flags |= LITERAL_LEAD;
        }
        // The walk compares each node's position with its own: the
        // sentinel ends the block's nodes without a count to test.
        emit(make(K_END, -2, -2, 0, nullptr));
    }
};

}  // namespace

bool blocks_unchanged(const pnode_t* head) {
    const cell_t* cells = snapshots_of(head);
    for (int32_t i = 1; i < head->aux; i++) {
        const pnode_t* n = head + i;
        if (n->kind() != K_BLOCK) continue;
        const pnode_t* s = n + 1;
        series_buffer_t* b = alloc::buffer(n->value.data2);
        if ((b->used() >> 4) != s->end) return false;
        if (std::memcmp(b->head_cell(), cells + s->pos, static_cast<size_t>(s->end) * 16) != 0)
            return false;
    }
    return true;
}

namespace {

// The nodes' values the plan's holder keeps alive: each value that refers to
// something once (a plan names the same words and operators many times, and
// its numbers refer to nothing), so that a plan held by every object of a
// prototype costs what its references do, not a cell per node.
std::vector<cell_t> kept_values(const pnode_t* nodes, int32_t count) {
    std::vector<cell_t> kept;
    for (const pnode_t* n = nodes; n < nodes + count; n++)
        if (collector::refers_q(type_of(&n->value))) kept.push_back(n->value);
    auto less = [](const cell_t& a, const cell_t& b) { return std::memcmp(&a, &b, 16) < 0; };
    auto same = [](const cell_t& a, const cell_t& b) { return std::memcmp(&a, &b, 16) == 0; };
    std::sort(kept.begin(), kept.end(), less);
    kept.erase(std::unique(kept.begin(), kept.end(), same), kept.end());
    return kept;
}

}  // namespace

// The plan of body, fn_ctx the context whose words the runner reads in its
// frame (NO_CONTEXT: none), fn the function planned (none for a block a
// loop runs); nullptr when the body gives none. *keep takes the block that
// holds the plan's handle and its nodes' values, which the caller makes
// reachable before anything else allocates.
pnode_t* build_body(const cell_t* body, node_t fn_ctx, const cell_t* fn, node_t* keep_out) {
    // A paren: an action parse runs (its contents plan as a block's do).
    if (type_of(body) != TYPE_block && type_of(body) != TYPE_paren) return nullptr;
    cell_t code = *body;
    body = &code;
    builder::warm_field_calls(code.data2, static_cast<int32_t>(code.data1), WARM_DEPTH, fn_ctx);
    builder b;
    b.fn_ctx = fn_ctx;
    b.fn = *fn;
    b.library = top_level::library_q(body->data2);
    // Library plans run with no owner (run_library_plan): their words stay
    // read where they were found.
    if (type_of(fn) == TYPE_function && !b.library) {
        const cell_t* owner = function::more(fn, function::MORE_OWNER);
        if (type_of(owner) == TYPE_integer) b.owner_ctx = static_cast<node_t>(integer::get(owner));
    }
    b.emit(make(K_HEAD, 0, 0, 0, nullptr));
    if (b.library) b.nodes[0].small_field = 1;
    b.pending.push_back({-1, *body});
    for (size_t i = 0; i < b.pending.size() && !b.failed; i++) {
        builder::pending_t p = b.pending[i];
        if (p.node >= 0) b.nodes[p.node].aux = static_cast<int32_t>(b.nodes.size());
        b.block(&p.code, p.cases);
    }
    if (b.failed) return nullptr;
    b.paren_lanes();
    // After paren_lanes: which K_INFIX is a lane is known only then.
    for (auto [first, second] : b.neighbours) b.leave_probe(first, second);
    for (pnode_t& n : b.nodes) {
        if (n.kind() == K_OP) n.aux = 2;
        if (compound_kinds[n.kind()]) n.flags |= COMPOUND;
    }
    b.body_returns();
    b.paren_calls();
    b.quiet_chains();
    b.chain_picks();
    b.quiet_paren_paths();
    b.chain_conditions();
    b.entries();
    auto count = static_cast<int32_t>(b.nodes.size());
    b.nodes[0].aux = count;
    b.nodes[0].end = static_cast<int32_t>(epoch);
    std::vector<cell_t> kept = kept_values(b.nodes.data(), count);
    size_t node_bytes = static_cast<size_t>(count) * sizeof(pnode_t);
    size_t snapshot_bytes = b.snapshots.size() * sizeof(cell_t);
    auto* plan = static_cast<uint8_t*>(lowrt::allocate(node_bytes + snapshot_bytes));
    std::memcpy(plan, b.nodes.data(), node_bytes);
    if (snapshot_bytes > 0) std::memcpy(plan + node_bytes, b.snapshots.data(), snapshot_bytes);
    auto kept_count = static_cast<int32_t>(kept.size());
    node_t keep = plan_holder(reinterpret_cast<pnode_t*>(plan), kept_count);
    std::copy(kept.begin(), kept.end(), alloc::buffer(keep)->head_cell() + 2);
    *keep_out = keep;
    return reinterpret_cast<pnode_t*>(plan);
}

node_t plan_holder(pnode_t* plan, int32_t kept_count) {
    // It may collect: what the plan's values name is held by the caller
    // until its cells are in the block.
    node_t keep = alloc::alloc_unset_cells(int64_t{kept_count} + 2);
    int32_t entry = externals::add(reinterpret_cast<uintptr_t>(plan), plan_kind);
    series_buffer_t* kb = alloc::buffer(keep);
    cell_t* k = kb->head_cell();
    k[0] = cell_t{TYPE_handle, 0, 0, static_cast<uint32_t>(entry)};
    auto address = reinterpret_cast<uintptr_t>(plan);
    k[1] = cell_t{TYPE_integer, static_cast<uint32_t>(address),
                  static_cast<uint32_t>(address >> 32), 0};
    kb->tail = kb->head + (kept_count + 2) * 16;
    return keep;
}

bool current(pnode_t* head) {
    if (head->pos < 0) return false;
    if (static_cast<uint32_t>(head->end) == epoch) [[likely]]
        return true;
    // Some planned block was written: this plan holds if its own blocks
    // are as it saw them. A shared plan's blocks are its builder's: the
    // copies running it hold it no longer (shared.cpp).
    if (head->shared == 0 && blocks_unchanged(head)) {
        head->end = static_cast<int32_t>(epoch);
        return true;
    }
    // Dropped for good, but kept while its holder lives: a run of it
    // further up the stack may still be walking it.
    count(C_INVALID);
    head->pos = -1;
    return false;
}

namespace {

// Whether a library body's plan would cost more than it saves: a body of
// one expression that the plan hands partly to the interpreter (a generic
// node) pays the planned call's and the fallback's work around the
// interpreter's own (measured: also, to-word). Its plan, unreferenced,
// goes at the next collection.
bool no_gain_q(const pnode_t* plan) {
    if (!library_plan_q(plan) || !(plan[1].flags & ONE_EXPRESSION)) return false;
    for (int32_t i = 1; i < plan->aux; i++)
        if (plan[i].kind() == K_GENERIC) return true;
    return false;
}

// Builds the plan of the function at slot into its more series; nullptr
// when the body gives none.
// The function context's values pointed at the frame of the call being
// planned while the builder reads it, as the call's run points them: the
// builder reads the values its words hold now (the head of `a/date`, a
// function held in an argument), and before the run they name the frame of
// an earlier call, or none.
class frame_values {
public:
    explicit frame_values(node_t ctx) : ctx_(ctx) {
        if (ctx_ == 0 || !(_context::cell_of(ctx_)->header & FLAG_STACK_VALUES)) {
            ctx_ = 0;
            return;
        }
        saved_ = *stack::values_word(ctx_);
        *stack::values_word(ctx_) = stack::index_of(stack::arguments);
    }
    ~frame_values() {
        if (ctx_ != 0) *stack::values_word(ctx_) = saved_;
    }
    frame_values(const frame_values&) = delete;
    frame_values& operator=(const frame_values&) = delete;

private:
    node_t ctx_;
    uint32_t saved_ = 0;
};

pnode_t* build(const cell_t* slot) {
    cell_t body = *function::more(slot, function::MORE_BODY);
    node_t keep = 0;
    node_t ctx = function::context_of(slot);
    pnode_t* plan;
    {
        frame_values frame(ctx);
        plan = build_body(&body, ctx, slot, &keep);
    }
    if (plan == nullptr || no_gain_q(plan)) return nullptr;
    *function::more(slot, function::MORE_PLAN) = cell_t{TYPE_block, 0, keep, 0};
    return plan;
}

}  // namespace

void init() {
    const char* on = platform::get_env("ZUV_PLANS");
    enabled = !general_path_only && (on == nullptr || std::strcmp(on, "0") != 0);
    eager = enabled && on != nullptr && std::strcmp(on, "eager") == 0;
    verify = platform::get_env("ZUV_PLAN_VERIFY") != nullptr;
    dumping = platform::get_env("ZUV_PLAN_DUMP") != nullptr;
    bool was_counting = counting;
    counting = platform::get_env("ZUV_PLAN_COUNTS") != nullptr;
    if (counting && !was_counting) lowrt::add_exit_hook(print_counters);
    plan_kind = static_cast<uint32_t>(externals::register_kind(0, release_plan));
    forget_blocks();
    forget_shared();
    forget_siblings();
}

namespace {

// The calls a method copied into an object from a prototype makes before its
// plan is built (its 32nd call builds it). Each copy builds a plan of its
// own, some 9,000 instructions and 1.1 KB for a body of seven cells kept
// while the object lives, where a planned call of that body saves some 800
// instructions. Programs that make objects by the ten thousand and run each
// one's methods a few dozen times (tasks stepped to their end, shapes
// measured once a round) spent more on those plans' memory, in collections
// and cache misses, than the plans saved; a copy called more often than
// this still gets its plan.
constexpr int32_t COPY_CALLS_BEFORE_PLAN = 31;

// The calls counted before the function at slot gets its plan: one for a
// function of its own, so its second call builds.
int32_t calls_before_build(const cell_t* slot) {
    return type_of(function::more(slot, function::MORE_OWNER)) == TYPE_integer
               ? COPY_CALLS_BEFORE_PLAN
               : 1;
}

}  // namespace

const pnode_t* of_function(const cell_t* slot) {
    cell_t* m = function::more(slot, function::MORE_PLAN);
    uint8_t t = type_of(m);
    if (t == TYPE_block) [[likely]] {
        pnode_t* head = held_plan(m);
        if (current(head)) return head;
        if (head->shared == 0) return nullptr;
        // A shared plan dropped when the stamp moved: the copy shares or
        // builds again now, as at its last counted call.
        integer::make_at(m, calls_before_build(slot));
        t = TYPE_integer;
    }
    if (t == TYPE_unset && !eager) {
        *m = cell_t{TYPE_integer, 0, 1, 0};
        return nullptr;
    }
    if (t != TYPE_integer && t != TYPE_unset) return nullptr;
    if (t == TYPE_integer && integer::get(m) < calls_before_build(slot)) {
        integer::make_at(m, integer::get(m) + 1);
        return nullptr;
    }
    if (const pnode_t* shared = share_plan(slot)) return shared;
    pnode_t* p = sibling_plan(slot);
    bool copied = p != nullptr;
    if (!copied) p = build(slot);
    if (p == nullptr) {
        count(C_NOT_PLANNED);
        *function::more(slot, function::MORE_PLAN) = cell_t{TYPE_none, 0, 0, 0};
        return nullptr;
    }
    count(C_BUILD);
    if (p->binding == BOUND_OWNER) count(C_OWNER_PLAN);
    if (!copied) {
        offer_plan(slot, p);
        offer_sibling(slot);
    }
    if (dumping) [[unlikely]]
        dump(p);
    if (verify) [[unlikely]]
        verify_kinds(p);
    return p;
}

void verify_kinds(const pnode_t* head) {
    for (int32_t i = 0; i < head->aux; i++) {
        const pnode_t* n = head + i;
        uint8_t k = n->kind();
        const char* fault = nullptr;
        if (k >= K_COUNT) fault = "a kind not in kinds.def";
        else if (n->flags &
                 ~(k == K_WORDREF && i > 0 ? wordref_flags[n[-1].kind()] : kind_flags[k]))
            fault = "a flag its kind may not carry";
        else if (((n->flags & COMPOUND) != 0) != compound_kinds[k])
            fault = "COMPOUND not as its kind says";
        else if (small_uses[k] == SMALL_NONE && n->small() != 0)
            fault = "a small field its kind does not have";
        if (fault == nullptr) continue;
        std::fprintf(stderr, "plan verify: node %d (%s) carries %s\n", i,
                     k < K_COUNT ? kind_names[k] : "?", fault);
        std::abort();
    }
}

void verify_plan(const pnode_t* head, uint32_t owner) {
    for (int32_t i = 1; i < head->aux; i++) {
        if (head[i].kind() == K_BLOCK) verify_block(head, head + i, &head[i].value);
        if (head[i].binding != BOUND_OWNER) continue;
        // The run reads the word in the object its copy belongs to: the
        // one the word is bound to, in a plan of that copy's own.
        if (owner != 0 && _context::cell_of(head[i].value.data1)->data2 == owner &&
            head->binding == BOUND_OWNER)
            continue;
        // Another copy's run of a shared plan: the word is bound to the
        // plan's own copy's object, the running copy's to its own
        // (verify_shared compares the bodies).
        if (owner != 0 && head->shared != 0 && head[i].value.data1 == head->value.data1 &&
            head->binding == BOUND_OWNER)
            continue;
        std::fprintf(stderr, "plan verify: node %d read in object %u, its word bound to %u\n", i,
                     owner, _context::cell_of(head[i].value.data1)->data2);
        std::abort();
    }
}

void verify_block(const pnode_t* head, const pnode_t* block, const cell_t* code) {
    const cell_t* cells = snapshots_of(head);
    const pnode_t* s = block + 1;
    series_buffer_t* b = alloc::buffer(code->data2);
    bool same = code->data2 == block->value.data2 && (b->used() >> 4) == s->end &&
                std::memcmp(b->head_cell(), cells + s->pos, static_cast<size_t>(s->end) * 16) == 0;
    // A shared plan's blocks are run for every copy that took it, each
    // copy's own body and nested blocks.
    if (code->data2 != block->value.data2 && head->shared != 0)
        same = shared_block_same(head, block, code);
    // A write of tracing that bypassed set_tracing lets a plan run traced.
    if (tracing) [[unlikely]] {
        std::fprintf(stderr, "plan verify: a plan ran while tracing\n");
        std::abort();
    }
    // The frames a plan marks carry the interpreted mark the builder put in.
    uint32_t mark = library_plan_q(head) ? 0 : frame::INTERPRETED;
    if (stack::interpreted_mark != mark) [[unlikely]] {
        std::fprintf(stderr, "plan verify: a plan ran outside user code\n");
        std::abort();
    }
    if (same) return;
    std::fprintf(stderr,
                 "plan verify: a planned block changed without its stamp (block at %d, %d "
                 "cells planned, %d now)\n",
                 block->pos, s->end, b->used() >> 4);
    std::abort();
}

}  // namespace interpreter::plan
}  // namespace zuv
