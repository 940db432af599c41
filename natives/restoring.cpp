// The library's tools and helpers switch state on for the code they run (a
// tracer, the debugger's options, the view's auto-sync) and must switch it
// off again however that code leaves. Catching errors is not enough: a
// throw, or a break or return aimed at the caller's loop or function, must
// reach its target unchanged, after the state is back.
//
// Every way out has already unwound the frames when control returns here:
// an exit leaves its value (and a throw's name) at the base of its target
// frame with the top there, an error leaves itself on the top of its try
// frame. The restore block runs above that, and the stack and the value in
// flight are put back before the way out goes on.
#include "natives/restoring.h"

#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/error.h"
#include "datatypes/function.h"
#include "datatypes/method_body.h"
#include "datatypes/series.h"
#include "interpreter/interpreter.h"
#include "runtime/collector.h"
#include "runtime/exits.h"
#include "runtime/fire.h"
#include "runtime/library_code.h"
#include "runtime/stack.h"

namespace zuv::natives::routines {

namespace {

// The stack as a way out left it, the value it carries included.
struct in_flight {
    call_frame_t* ctop = stack::ctop;
    cell_t* arguments = stack::arguments;
    cell_t* top_slot = stack::top_slot;
    call_frame_t* origin = stack::throw_origin;
    uint32_t passing = exits::passing;
    cell_t carried[2];
    collector::root_cell keep0{&carried[0]};
    collector::root_cell keep1{&carried[1]};

    // base: the first cell that the restore block may overwrite.
    explicit in_flight(const cell_t* base) {
        carried[0] = base[0];
        carried[1] = base[1];
    }
    void put_back(cell_t* base) const {
        stack::ctop = ctop;
        stack::arguments = arguments;
        stack::top_slot = top_slot;
        stack::throw_origin = origin;
        exits::passing = passing;
        base[0] = carried[0];
        base[1] = carried[1];
    }
};

void run_block(const cell_t* restore) {
    exits::passing = 0;
    cell_t* at = stack::push(restore);
    interpreter::eval(at, false);
}

// Whether a frame (an exit target, not the innermost frame) is a call of a
// function of the library's, which takes an exit as its run ends. Calls
// made from library code are pushed unmarked as interpreted, so the frame
// its body pushed next tells; a word naming a function of the user's is the
// user's all the same. Any other target (a traced do) keeps the exit.
bool runs_library(const call_frame_t* f) {
    if (frame::kind_of(f) != frame::KIND_FUNC || (f[1].header & frame::INTERPRETED)) return false;
    if (f->context == 0 || frame::symbol_of(f) == 0) return true;
    int32_t i = _context::find_word(f->context, static_cast<int32_t>(frame::symbol_of(f)), true);
    const cell_t* fn = i < 0 ? nullptr : _context::value_at(f->context, i);
    if (fn == nullptr || type_of(fn) != TYPE_function) return true;  // a path's head
    // A function not yet run: a method copy's body, made from a user's, is
    // the user's; a helper's function made per call is library code.
    if (function::lazy_body_q(fn))
        return (function::more(fn, function::MORE_BODY)->header & method_body::LAZY_LIBRARY) != 0;
    const cell_t* body = function::more(fn, function::MORE_BODY);
    return !series::block_kind_q(type_of(body)) || library_code::library_q(body->data2);
}

}  // namespace

void send_exit_on(uint32_t code, bool from_innermost) {
    call_frame_t* nearest = nullptr;
    call_frame_t* user = nullptr;
    uint32_t passed = from_innermost ? 1 : 0;
    for (call_frame_t* f = stack::ctop - 1; f > stack::cbottom && user == nullptr;) {
        f--;
        if (frame::kind_of(f) == frame::KIND_TRY_ALL) break;
        if (!(f->header & frame::EXIT_TARGET)) continue;
        if (nearest == nullptr) nearest = f;
        if (runs_library(f)) passed++;
        else user = f;
    }
    if (from_innermost && user == nullptr) {
        exits::pending = code;  // it stays where it landed
        return;
    }
    if (nearest == nullptr) return;
    if (user != nullptr) {
        for (call_frame_t* f = user + 1; f < stack::ctop; f++) f->header &= ~frame::EXIT_TARGET;
    } else {
        passed = 0;
    }
    exits::throw_exit(code == exits::THROW_RETURN, false);
    // Each function passed lets it through as its run ends.
    exits::passing = passed;
}

void run_restoring() {
    call_frame_t* own = stack::ctop - 1;
    cell_t* base = stack::arguments;
    cell_t code = base[0];
    cell_t restore = base[1];
    collector::root_cell keep_restore(&restore);
    // The restore block runs after an error on its way out too.
    exits::no_landing landing;
    try {
        cell_t* at = stack::push(&code);
        interpreter::eval(at, true);
    } catch (const raised_error&) {
        // The error is the last cell pushed; nothing pending rides with it.
        // Its trace is read from the frames the throw popped, which the
        // restore block's frames overwrite: it is taken first (not for a
        // refused allocation, whose trace would need memory).
        cell_t* error = stack::top();
        if (error::id_of(error) != err::no_memory) error::capture_stack(error);
        in_flight state(error);
        uint32_t pending = exits::take();
        run_block(&restore);
        state.put_back(error);
        exits::pending = pending;
        throw;
    } catch (const exits::escape&) {
        // A change handler's exit: pending, as after eval.
    }
    if (exits::pending == 0) {
        // The result sits in the result slot; the top is just above it.
        run_block(&restore);
        stack::keep();
        return;
    }
    // The exit's frame is innermost: the value it carries (and a throw's
    // name) lies at its base, where the restore block's cells would go.
    cell_t* landed = stack::arguments;
    in_flight state(landed);
    // A return or exit in the code that landed on a function of the library
    // (the tool's own, as `do` there makes it the target) was meant for the
    // user's function the tool was called from: read before the restore
    // block's frames overwrite the one above it.
    call_frame_t* at = stack::ctop - 1;
    bool send_on = (exits::pending == exits::THROW_RETURN || exits::pending == exits::THROW_EXIT) &&
                   exits::passing == 0 && at > stack::cbottom && at <= own && runs_library(at);
    uint32_t pending = exits::take();
    run_block(&restore);
    if (exits::pending != 0) return;  // the restore block left its own way
    state.put_back(landed);
    exits::pending = pending;
    if (send_on) {
        exits::take();
        send_exit_on(pending, true);
    }
}

}  // namespace zuv::natives::routines
