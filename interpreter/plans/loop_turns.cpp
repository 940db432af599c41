// A loop's turns run from the plan of its body found once for the loop
// (loop_body, interpreter.h), instead of each turn finding it in the table
// of the plans of blocks loops run (blocks.cpp) as eval_here does.
//
// Holding the entry (its run count raised for the loop's life) keeps it in
// its slot and keeps its plan alive through collections, so the turn needs
// only what can change between turns: the stamp (the body, or any planned
// block, written), tracing, and the origin the body runs from.
#include <cstdio>
#include <cstdlib>

#include "interpreter/plans/runner.h"
#include "runtime/library_code.h"

namespace zuv::interpreter {

namespace {

// What each of a loop's runs does as it begins in verify mode: its blocks
// checked against their snapshots, and the frame held since the loop found
// the plan still the one the entry names (the function whose words it
// reads runs under the loop, its values put back by any call that moved
// them before the turn ends).
[[gnu::noinline, gnu::cold]] void verify_turn(const plan::block_plan* e, const cell_t* frame) {
    plan::verify_plan(e->plan);
    if (frame != block_plan_frame(e)) {
        std::fprintf(stderr, "plan verify: a loop's held plan reads another frame\n");
        std::abort();
    }
}

// The run of held entry e's plan over code, as run_block_plan runs it.
[[gnu::always_inline]] inline void run_held(plan::block_plan* e, cell_t* frame, bool library,
                                            const cell_t* code) {
    const plan::pnode_t* head = e->plan;
    plan::count(plan::C_RUN);
    plan::count(plan::C_TURN);
    if (plan::verify) [[unlikely]]
        verify_turn(e, frame);
    cell_t* where = library ? &library_position : position;
    cell_t* r;
    {
        plan_start x(head, frame, where);
        r = run_planned(x, plan::body_of(head), code, true, where);
    }
    if (r == nullptr) [[unlikely]]
        return;
    *stack::arguments = *r;
    stack::top_slot = stack::arguments + 1;
}

// The entry of code's plan to run now, as run_loop_block and
// run_library_loop_block find it; nullptr when the block runs on the
// interpreter's path.
plan::block_plan* find_entry(const cell_t* code, bool library) {
    if (type_of(code) != TYPE_block || (library && !library_code::library_q(code->data2)))
        return nullptr;
    plan::block_plan* e = plan::block_slot(code->data2);
    bool mine =
        e->series == code->data2 && e->head == (code->data1 | (library ? plan::LIBRARY_KEY : 0));
    if (mine && e->plan != nullptr && static_cast<uint32_t>(e->plan->end) == plan::epoch &&
        e->plan->pos >= 0) {
        e->used = true;
        e->runs++;
        return e;
    }
    if (mine && e->refused) return nullptr;
    return plan::of_block(code, library);
}

}  // namespace

void loop_body::turn() {
    plan::block_plan* e = entry_;
    if (e != nullptr && !tracing && origin_fits(library_) &&
        static_cast<uint32_t>(e->plan->end) == plan::epoch && e->plan->pos >= 0) [[likely]] {
        e->runs++;
        run_held(e, frame_, library_, code_);
        return;
    }
    general_turn();
}

[[gnu::noinline]] void loop_body::general_turn() {
    if (entry_ != nullptr) let_go();
    if (tracing || !plan::enabled) {
        eval_here(code_);
        return;
    }
    bool library = !origin_fits(false);
    plan::block_plan* e = find_entry(code_, library);
    cell_t* frame = e != nullptr ? block_plan_frame(e) : nullptr;
    if (frame == nullptr) {
        cell_t* r = run_in_place<true>(code_);
        if (r == nullptr) [[unlikely]]
            return;
        *stack::arguments = *r;
        stack::top_slot = stack::arguments + 1;
        return;
    }
    e->active++;
    entry_ = e;
    frame_ = frame;
    library_ = library;
    run_held(e, frame, library, code_);
}

void loop_body::let_go() {
    // Run since the last collection, so that the next keeps it.
    entry_->used = true;
    entry_->active--;
    entry_ = nullptr;
}

}  // namespace zuv::interpreter
