/* Preloaded by terminal_signals.py's stop_then_end: every change of the
 * terminal's modes waits a while first, as one waits for a slow terminal's
 * output to drain, so that a signal sent meanwhile lands inside the change
 * rather than only now and then on a loaded machine. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <termios.h>
#include <time.h>

int tcsetattr(int fd, int action, const struct termios* modes) {
    static int (*next)(int, int, const struct termios*);
    if (next == 0) next = (int (*)(int, int, const struct termios*))dlsym(RTLD_NEXT, "tcsetattr");
    /* Cut short by a signal, as the drain is: the handler runs in the gap. */
    struct timespec wait = {0, 300 * 1000 * 1000};
    nanosleep(&wait, 0);
    return next(fd, action, modes);
}
