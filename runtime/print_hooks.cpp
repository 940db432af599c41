/*
 * Keeps two ordered lists of output callbacks, one taking string cells with a newline flag and one
 * taking raw bytes, and passes each print to every callback in its list in order. The lists are
 * growable arrays of untyped pointers, made on first use. init makes both lists, starts the
 * platform console and installs console_printer when no print callback is present. The UI step
 * hooks start as do-nothing functions, and console_printer brackets each write with two of them.
 */
#include "runtime/print_hooks.h"

#include <cstdio>
#include <cstring>

#include "datatypes/string.h"
#include "runtime/console_output.h"
#include "runtime/lowrt.h"
#include "runtime/ui_hooks.h"

namespace zuv::print_hooks {

list_t print_list = {nullptr, 0, 0};
list_t raw_list = {nullptr, 0, 0};

namespace {

void make_list(list_t* list) {
    // Already made: a second call leaves the entries and the count as they are.
    if (list->entries != nullptr) return;
    list->entries = static_cast<void**>(lowrt::allocate(sizeof(void*) * GROWTH));
    list->count = 0;
    list->capacity = GROWTH;
}

void add_to(list_t* list, void* hook) {
    make_list(list);
    // A full array is replaced by one that is GROWTH entries larger; the old entries are copied
    // over and the old array is released.
    if (list->count == list->capacity) {
        auto** grown =
            static_cast<void**>(lowrt::allocate(sizeof(void*) * (list->capacity + GROWTH)));
        std::memcpy(grown, list->entries, sizeof(void*) * list->count);
        lowrt::release(list->entries);
        list->entries = grown;
        list->capacity += GROWTH;
    }
    list->entries[list->count++] = hook;
}

void remove_from(list_t* list, void* hook) {
    // Only the first match is taken out, and the entries after it shift down one place so that
    // order is kept. A hook not in the list is ignored.
    for (int32_t i = 0; i < list->count; i++) {
        if (list->entries[i] == hook) {
            std::memmove(list->entries + i, list->entries + i + 1,
                         sizeof(void*) * (list->count - i - 1));
            list->count--;
            return;
        }
    }
}

}  // namespace

void init() {
    make_list(&print_list);
    make_list(&raw_list);
    platform::init_console_output();
    // Only the print list gets a default; the raw list may stay empty.
    if (print_list.count == 0) add(console_printer, nullptr);
}

void add(print_hook_t print, raw_hook_t raw) {
    if (print) add_to(&print_list, reinterpret_cast<void*>(print));
    if (raw) add_to(&raw_list, reinterpret_cast<void*>(raw));
}

void remove(print_hook_t print, raw_hook_t raw) {
    if (print) remove_from(&print_list, reinterpret_cast<void*>(print));
    if (raw) remove_from(&raw_list, reinterpret_cast<void*>(raw));
}

void call(cell_t* string, bool newline) {
    // The count is read once, so a hook added while this pass runs is first called on the next
    // print.
    int32_t n = print_list.count;
    for (int32_t i = 0; i < n; i++)
        reinterpret_cast<print_hook_t>(print_list.entries[i])(string, newline);
}

void call_raw(const char* text, int32_t length, int32_t zero) {
    int32_t n = raw_list.count;
    for (int32_t i = 0; i < n; i++)
        reinterpret_cast<raw_hook_t>(raw_list.entries[i])(text, length, zero);
}

}  // namespace zuv::print_hooks

namespace zuv::ui_hooks {
namespace {
// The default for every step hook; `no` is the default for terminal_owned.
void nothing() {}
bool no() { return false; }
}  // namespace

step_t before_print = nothing;
step_t after_print = nothing;
step_t poll_events = nothing;
step_t before_read = nothing;
step_t after_read = nothing;
step_t before_child = nothing;
step_t after_child = nothing;
query_t terminal_owned = no;

}  // namespace zuv::ui_hooks

namespace zuv::print_hooks {

void console_printer(cell_t* string, bool newline) {
    ui_hooks::before_print();
    const uint8_t* head = string::rs_head(string);
    series_buffer_t* s = string::buffer_of(string);
    uint32_t unit = s->unit();
    size_t bytes = static_cast<size_t>(s->tail_ptr() - head);
    // Units of 1, 2 and 4 bytes go to the platform as they are, and bytes counts from the head to
    // the tail of the buffer.
    if (unit == 1 || unit == 2 || unit == 4) {
        platform::write_text(head, bytes, unit, newline);
    } else {
        platform::prin_cstring("Error: unknown string encoding: ");
        platform::prin_int(unit);
        platform::prin_cstring("\n");
    }
    // Flushes every open C stream before the UI may draw again.
    std::fflush(nullptr);
    ui_hooks::after_print();
}

}  // namespace zuv::print_hooks
