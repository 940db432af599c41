#include "view/backends/terminal/tui.h"

#include <cstdio>
#include <string>

#include "view/backends/terminal/console_mode.h"
#include "view/backends/terminal/output.h"
#include "view/backends/terminal/ui_mode.h"

namespace zuv::tui {

namespace {
// A print that left the alternate screen, to come back after it.
bool print_left_alternate = false;
}  // namespace

// The erase runs even when the cursor was left on the area's top row: a
// one-row area would otherwise keep its tail beside the printed text.
// Fullscreen, the text goes to the normal screen, where the user reads it
// (and finds it after the UI ends); the window comes back over it.
void before_print() {
    if (!active_q()) return;
    screen_t& s = screen();
    if (fullscreen_entered_q()) {
        std::fflush(stdout);
        leave_fullscreen();
        print_left_alternate = true;
    } else if (s.drawn) {
        std::string erase;
        s.erase_into(erase);
        write(erase.data(), erase.size());
    }
    s.drawn = false;
    std::fflush(stdout);
}

// The cursor report that answers "\033[6n" places the area below the text.
void after_print() {
    if (!active_q()) return;
    screen().redraw = true;
    if (print_left_alternate) {
        print_left_alternate = false;
        enter_fullscreen();
        return;
    }
    ++screen().reports_asked;
    write("\x1b[6n", 4);
}

namespace {
void no_window() {}
}  // namespace

poll_hook_t poll_hook = no_window;
poll_hook_t release_hook = no_window;

void poll_events() { poll_hook(); }

namespace {
// The terminal lent to the line editor for a read (ask or the debugger's
// prompt from an actor), to take back after it.
bool lent_for_read = false;
}  // namespace

// A window whose run goes on around the read keeps the terminal: the line
// editor gets the shell's modes, screen and cursor, as a program `call`
// starts does, and handles the signals itself, so that a stop or an end
// during the read finds its raw mode rather than the UI's.
void before_read() {
    release_hook();
    if (lent_for_read || !ui_mode().owned) return;
    lent_for_read = true;
    // Reports the window asked for (after a print) arrive now or are
    // waiting: the shell's modes would echo them, and the line editor would
    // take them as keys. With none due, keys typed ahead stay for the read.
    if (screen().reports_seen < screen().reports_asked) drain_reports();
    lend_for_while();
    remove_signal_handlers();
}

void after_read() {
    if (!lent_for_read) return;
    lent_for_read = false;
    install_signal_handlers();
    take_back_after_while();
}

}  // namespace zuv::tui
