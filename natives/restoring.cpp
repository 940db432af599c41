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
#include "datatypes/error.h"
#include "interpreter/interpreter.h"
#include "runtime/collector.h"
#include "runtime/exits.h"
#include "runtime/fire.h"
#include "runtime/stack.h"

namespace zuv::natives::routines {

namespace {

// The stack as a way out left it, the value it carries included.
struct in_flight {
    call_frame_t* ctop = stack::ctop;
    cell_t* arguments = stack::arguments;
    cell_t* top_slot = stack::top_slot;
    call_frame_t* origin = stack::throw_origin;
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
        base[0] = carried[0];
        base[1] = carried[1];
    }
};

void run_block(const cell_t* restore) {
    cell_t* at = stack::push(restore);
    interpreter::eval(at, false);
}

}  // namespace

void run_restoring() {
    cell_t* base = stack::arguments;
    cell_t code = base[0];
    cell_t restore = base[1];
    collector::root_cell keep_restore(&restore);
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
    uint32_t pending = exits::take();
    run_block(&restore);
    if (exits::pending != 0) return;  // the restore block left its own way
    state.put_back(landed);
    exits::pending = pending;
}

}  // namespace zuv::natives::routines
