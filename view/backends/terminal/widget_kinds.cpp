// What each kind of widget prepares, draws and does with events.
#include <algorithm>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/char.h"
#include "datatypes/context.h"
#include "datatypes/integer.h"
#include "datatypes/logic.h"
#include "datatypes/map.h"
#include "datatypes/object.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/tuple.h"
#include "datatypes/unset.h"
#include "interpreter/interpreter.h"
#include "runtime/stack.h"
#include "view/backends/terminal/colour.h"
#include "view/backends/terminal/event_types.h"
#include "view/backends/terminal/output.h"
#include "view/backends/terminal/rich_text.h"
#include "view/backends/terminal/ui_state.h"
#include "view/backends/terminal/widget_tree.h"

namespace zuv::tui {

namespace {

// The symbol id that kinds and option words are compared against.
int32_t sym(const char* text) { return symbol::resolve(symbol::make(text)); }

// A face's change runs Zuv code (its reactions, on-change), which may close
// the window and free the widget: nothing of it is touched after, unless
// its handle still finds it.
bool alive(const widget_t* w, uint32_t handle) { return widget_of_handle(handle) == w; }

// Arrow keys come in as these negative codes. Keys no handler takes, field_event drops through its
// key < 0 branch.
constexpr int32_t KEY_LEFT = -23, KEY_RIGHT = -22, KEY_UP = -20, KEY_DOWN = -21;

bool focused(const widget_t* w) { return (w->flags & widget_flag::FOCUSED) != 0; }

// Calls TUI-helpers/name with the face; the answer lands in result.
void call_helper(const char* name, widget_t* w, cell_t* result) {
    *result = none_value;
    // With no global context, no TUI-helpers word, a value that is not an object, or no field by
    // that name, result stays none.
    if (_context::global_node == 0) return;
    int32_t i = _context::find_word(_context::global_node, symbol::make("TUI-helpers"), true);
    if (i < 0) return;
    cell_t helpers = *_context::value_at(_context::global_node, i);
    if (type_of(&helpers) != TYPE_object) return;
    int32_t f = object::find_symbol(&helpers, symbol::make(name));
    if (f < 0) return;
    cell_t fn = object::get_values(&helpers)[f];
    // The face is the one argument.
    cell_t args[1] = {w->face};
    interpreter::call_back(&fn, nullptr, args, 1, 0, result);
}

// Changes the facet on a copy of the face cell. The change may run Zuv code, so callers check
// alive afterwards.
void set_facet(widget_t* w, int32_t index, const cell_t* value) {
    cell_t face = w->face;
    tui::set_facet(&face, index, value);
}

// --- common renderers ---------------------------------------------------------------------

void render_text(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    draw_face(x, y, w, draw_flag::SGR, parent);
}

void render_plain(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    draw_face(x, y, w, 0, parent);
}

// --- base ---------------------------------------------------------------------------------

void render_base(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    // Without a caret word the base draws like text. A caret holder draws nothing of its own.
    if (!(w->flags & widget_flag::CARET_HOLDER)) {
        draw_face(x, y, w, draw_flag::SGR, parent);
        return;
    }
    // The caret goes where the base is when the face it names is focused.
    cell_t* options = face_facet(&w->face, facet::OPTIONS);
    if (options == nullptr || type_of(options) != TYPE_block) return;
    cell_t b = *options;
    int32_t n = block::rs_length_q(&b);
    const cell_t* at = block::rs_head(&b);
    // Options are read as word and value pairs, and a trailing odd cell is ignored. Every caret
    // pair is checked, so the last focused target sets the caret.
    for (int32_t i = 0; i + 1 < n; i += 2) {
        if (symbol_of_word(at + i) != sym("caret")) continue;
        widget_t* target = face_handle_q(at + i + 1);
        if (target != nullptr && focused(target)) {
            screen().caret_col = x;
            screen().caret_row = y;
        }
    }
}

// Marks the widget a caret holder and each named target SHOWS_CARET. Odd-length options mark
// nothing.
void init_base(widget_t* w) {
    w->render = render_base;
    cell_t* options = face_facet(&w->face, facet::OPTIONS);
    if (options == nullptr || type_of(options) != TYPE_block) return;
    cell_t b = *options;
    int32_t n = block::rs_length_q(&b);
    if (n % 2 != 0) return;
    const cell_t* at = block::rs_head(&b);
    for (int32_t i = 0; i < n; i += 2) {
        if (symbol_of_word(at + i) != sym("caret")) continue;
        w->flags |= widget_flag::CARET_HOLDER;
        if (widget_t* target = face_handle_q(at + i + 1)) target->flags |= widget_flag::SHOWS_CARET;
    }
}

// --- field --------------------------------------------------------------------------------

int32_t field_width(const widget_t* w) { return static_cast<int32_t>(w->x2 - w->x1); }

// Text wider than the field scrolls: the caret stays in view and the
// field shows as much of the text as fits. The left edge falls on a
// character's first column, so a wide character is never shown in half.
void scroll_field(widget_t* w) {
    // Example: width 10, cursor_col 15, scroll_col 0 and text_width 20. Then want goes
    // min(0,15)=0, then max(0,15-10+1)=6, then min(6,20-10+1)=6, then max(6,0)=6.
    int32_t width = field_width(w);
    int32_t want = w->scroll_col;
    if (width <= 0) {
        want = 0;
    } else {
        want = std::min(want, w->cursor_col);
        want = std::max(want, w->cursor_col - width + 1);
        // Allows one column past the text, for a caret at its end.
        want = std::min(want, std::max(w->text_width - width + 1, 0));
        want = std::max(want, 0);
    }
    int32_t col = 0;
    if (want > 0) {
        std::u32string text = text_of(face_facet(&w->face, facet::TEXT));
        // Whole characters are summed until col reaches want. If a wide character covers columns 5
        // and 6, col ends at 7, not 6.
        for (size_t i = 0; i < text.size() && col < want; ++i) col += shown_width(w, text[i]);
    }
    w->scroll_col = col;
}

void render_field(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    // A field is always one row tall, whatever its box says.
    w->y2 = w->y1 + 1;
    scroll_field(w);
    // A field shows the text being edited as it is: its caret counts every
    // character, and its text is often a name from outside (a file's, in the
    // requesters), whose escape sequences would style what follows or hide
    // the characters the caret steps over.
    uint32_t flags = (w->flags & widget_flag::PASSWORD) ? draw_flag::MASKED : 0;
    draw_face(x, y, w, flags, parent);
    if (focused(w)) {
        // The caret's screen column is its text column less the scroll. With x 4, cursor_col 15
        // and scroll_col 6 it lands at 13.
        screen().caret_col = x + w->cursor_col - w->scroll_col;
        screen().caret_row = y;
    }
}

// The face's text as a string of its own, made one when it is not.
cell_t* field_text(widget_t* w) {
    // Any other TEXT, none included, is replaced by a new string.
    cell_t* text = face_facet(&w->face, facet::TEXT);
    if (text != nullptr && type_of(text) == TYPE_string) return text;
    cell_t made{};
    string::make_at(&made, 16);
    // The new string is held on the stack across set_facet and popped after it.
    cell_t* kept = stack::push(&made);
    const uint32_t handle = w->handle;
    ++w->editing;
    set_facet(w, facet::TEXT, kept);
    stack::pop(1);
    // If the change freed the widget, null is returned and its editing count is left raised.
    if (!alive(w, handle)) return nullptr;
    --w->editing;
    return face_facet(&w->face, facet::TEXT);
}

int32_t field_event(int32_t type, widget_t* w, const widget_event_t& e) {
    const uint32_t handle = w->handle;
    if (type == event_type::click) {
        cell_t* made = field_text(w);
        if (!alive(w, handle)) return 2;
        std::u32string text = text_of(made);
        // The clicked column plus the scroll, clamped at 0. shown_columns gives how many
        // characters fit before that column and their width, and the caret goes there.
        text_measure_t m = shown_columns(w, text, std::max(e.x + w->scroll_col, 0));
        w->cursor_index = m.count;
        w->cursor_col = m.widest;
        mark_redraw(w);
        return 0;
    }
    if (type != event_type::key) return 0;
    int32_t key = e.datum;
    // Key 0, tab (9) and return (13) are left to others.
    if (key == 0 || key == 9 || key == 13) return 0;
    cell_t* text = field_text(w);
    if (!alive(w, handle)) return 2;
    std::u32string now = text_of(text);
    int32_t length = static_cast<int32_t>(now.size());
    // The left arrow or Ctrl-B moves one character back, taking off that character's shown width.
    if (key == KEY_LEFT || key == 2) {
        if (w->cursor_index > 0) {
            --w->cursor_index;
            w->cursor_col -= shown_width(w, now[w->cursor_index]);
        }
    } else if (key == KEY_RIGHT || key == 6) {
        if (w->cursor_index < length) {
            w->cursor_col += shown_width(w, now[w->cursor_index]);
            ++w->cursor_index;
        }
    } else if (key == 8 || key == 127) {
        if (w->cursor_index > 0) {
            int32_t cw = shown_width(w, now[w->cursor_index - 1]);
            // A copy of the string cell, its offset advanced by the caret index.
            cell_t at = *text;
            at.data1 += static_cast<uint32_t>(w->cursor_index - 1);
            // editing is raised around the change and lowered only if the widget outlives it.
            ++w->editing;
            actions::remove(&at, nullptr, nullptr);
            if (!alive(w, handle)) return 2;
            --w->editing;
            --w->cursor_index;
            w->cursor_col -= cw;
            w->text_width -= cw;
        }
    } else if (key == 10 || (key > 0 && key < 32) || key < 0) {
        return 0;
    } else {
        // Any other key is inserted at the caret as one character, and its width moves the caret
        // and grows the text width.
        int32_t cw = shown_width(w, static_cast<char32_t>(key));
        cell_t at = *text;
        at.data1 += static_cast<uint32_t>(w->cursor_index);
        cell_t c;
        char_::make_at(&c, static_cast<uint32_t>(key));
        ++w->editing;
        actions::insert(&at, &c, -1, false, 1);
        if (!alive(w, handle)) return 2;
        --w->editing;
        ++w->cursor_index;
        w->cursor_col += cw;
        w->text_width += cw;
    }
    mark_redraw(w);
    return 0;
}

// --- button -------------------------------------------------------------------------------

void render_button(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    // A focused button is drawn inverse.
    draw_face(x, y, w, draw_flag::SGR | (focused(w) ? draw_flag::INVERSE : 0), parent);
}

int32_t button_event(int32_t type, widget_t* w, const widget_event_t& e) {
    // Only a space key turns into a click, through dispatch. A 2 from it is passed on; anything
    // else answers 0.
    if (type != event_type::key || e.datum != ' ') return 0;
    uint32_t handle = w->handle;
    int32_t r = dispatch(event_type::click, w, 0, 0, 0, 0.0, 0);
    // A click that destroyed the button leaves nothing to redraw.
    if (widget_of_handle(handle) == w) mark_redraw(w);
    return r == 2 ? 2 : 0;
}

// --- progress, check, radio ---------------------------------------------------------------

void update_progress(widget_t* w) {
    cell_t result{};
    // The helper's answer is not used.
    call_helper("make-progress-ui", w, &result);
}

void update_mark(widget_t* w, const char* helper) {
    cell_t result{};
    uint32_t handle = w->handle;
    call_helper(helper, w, &result);
    // A string answer becomes the label. Any other answer leaves the label as it was.
    if (alive(w, handle) && string::any_string_q(type_of(&result))) w->label = result;
}

void update_check(widget_t* w) { update_mark(w, "make-checkbox-ui"); }

void update_radio(widget_t* w) { update_mark(w, "make-radio-ui"); }

void render_mark(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    draw_face(x, y, w, draw_flag::SGR | draw_flag::NO_TEXT | (focused(w) ? draw_flag::INVERSE : 0),
              parent);
}

// A check box toggles, a radio is set. A click on a radio sends no
// `change` of its own: the library's radio handler sends one.
int32_t mark_event(int32_t type, widget_t* w, const widget_event_t& e) {
    bool space = type == event_type::key && e.datum == ' ';
    if (!space && type != event_type::click) return 0;
    bool radio = w->kind == sym("radio");
    cell_t* data = face_facet(&w->face, facet::DATA);
    cell_t now{};
    // A radio is always set to true. A check box goes from none to true, flips a logic value, and
    // turns anything else to false.
    if (radio) logic::make_at(&now, true);
    else if (type_of(data) == TYPE_none) logic::make_at(&now, true);
    else if (type_of(data) == TYPE_logic) logic::make_at(&now, !logic::get(data));
    else logic::make_at(&now, false);
    uint32_t handle = w->handle;
    set_facet(w, facet::DATA, &now);
    // The DATA change, then update, may free the widget.
    if (!alive(w, handle)) return 2;
    if (w->update != nullptr) w->update(w);
    if (!alive(w, handle)) return 2;
    mark_redraw(w);
    if (radio && !space) return 0;
    return dispatch(event_type::change, w, 0, 0, 0, 0.0, 0) == 2 ? 2 : 0;
}

// --- text list ----------------------------------------------------------------------------

int32_t list_count(const cell_t* data) {
    // Blocks and hashes are counted by rs_length_q, maps by length_q. Any other value counts 0.
    switch (type_of(data)) {
    case TYPE_block:
    case TYPE_hash: return block::rs_length_q(data);
    case TYPE_map: return actions::length_q(const_cast<cell_t*>(data));
    default: return 0;
    }
}

// kind_data is the index of the first row shown. It goes back to 0 when the DATA cell differs in
// type, data1 or data2, and when it points past the last item.
void prepare_list(widget_t* w) {
    cell_t* data = face_facet(&w->face, facet::DATA);
    bool same = type_of(data) == type_of(&w->last_data) && data->data1 == w->last_data.data1 &&
                data->data2 == w->last_data.data2;
    if (!same) {
        w->last_data = *data;
        w->kind_data = 0;
    }
    if (w->kind_data >= list_count(data)) w->kind_data = 0;
    cell_t result{};
    call_helper("make-text-list-ui", w, &result);
}

// The highlight is an escape sequence in the label.
void render_list(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    draw_face(x, y, w, draw_flag::SGR | draw_flag::CUT, parent);
}

int32_t selected_of(widget_t* w) {
    cell_t* s = face_facet(&w->face, facet::SELECTED);
    // A SELECTED that is not an integer reads as 0, with no row selected.
    return type_of(s) == TYPE_integer ? integer::get(s) : 0;
}

int32_t list_event(int32_t type, widget_t* w, const widget_event_t& e) {
    // The highlight shows where the focus is: it comes and goes with it.
    uint32_t handle = w->handle;
    if (type == event_type::focus || type == event_type::unfocus) {
        prepare_list(w);
        if (!alive(w, handle)) return 2;
        mark_redraw(w);
        return 0;
    }
    int32_t count = list_count(face_facet(&w->face, facet::DATA));
    int32_t old = selected_of(w);
    int32_t now = old;
    int32_t height = static_cast<int32_t>(w->y2 - w->y1);
    if (type == event_type::key && e.datum == KEY_UP) {
        // SELECTED is 1-based. Up stops at 1 and scrolls so the row shows: with old 5 and
        // kind_data 4, now is 4 and kind_data becomes 3.
        now = std::max(old - 1, 1);
        if (now - 1 < w->kind_data) w->kind_data = now - 1;
    } else if (type == event_type::key && e.datum == KEY_DOWN) {
        now = std::min(old + 1, count);
        // Down stops at count and scrolls: with height 5, kind_data 0 and old 5, now is 6 and
        // kind_data becomes 1.
        if (now - 1 >= w->kind_data + height) w->kind_data = now - height;
    } else if (type == event_type::click) {
        // The clicked row, relative to the widget, plus the scroll, counted from 1.
        now = static_cast<int32_t>(w->kind_data) + e.y + 1;
        if (now > count) return 0;  // below the last item
    } else {
        return 0;
    }
    // With an empty list, now is 0 after the min, so nothing is sent.
    if (now == old || now < 1) return 0;
    // `select` goes first. If its handler set SELECTED itself, that choice stands and no `change`
    // follows.
    int32_t r = dispatch(event_type::select, w, e.x, e.y, now, 0.0, 0);
    if (r == 2 || widget_of_handle(handle) != w) return 2;
    if (selected_of(w) != old) return 0;
    cell_t value{};
    integer::make_at(&value, now);
    set_facet(w, facet::SELECTED, &value);
    if (widget_of_handle(handle) != w) return 2;
    prepare_list(w);
    mark_redraw(w);
    // `change` is sent only when `select` answered 0.
    if (r == 0) return dispatch(event_type::change, w, e.x, e.y, now, 0.0, 0) == 2 ? 2 : 0;
    return 0;
}

// --- group box ----------------------------------------------------------------------------

void render_group_box(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    // The face is drawn without its text. Then border characters are written straight into the
    // screen cells inside the clip, and the title is drawn over the top edge.
    draw_face(x, y, w, draw_flag::NO_TEXT, parent);
    int32_t wd = static_cast<int32_t>(w->x2 - w->x1), ht = static_cast<int32_t>(w->y2 - w->y1);
    if (wd < 1 || ht < 1) return;
    clip_box_t clip = clip_box(x, y, wd, ht, &parent, screen());
    uint32_t fg = 0;
    bool round = false;
    cell_t* options = face_facet(&w->face, facet::OPTIONS);
    if (options != nullptr && type_of(options) == TYPE_block) {
        cell_t b = *options;
        int32_t n = block::rs_length_q(&b);
        const cell_t* at = block::rs_head(&b);
        // Every position is tried as a key against the cell that follows it.
        for (int32_t i = 0; i + 1 < n; ++i) {
            int32_t key = symbol_of_word(at + i);
            if (key == sym("border-color") && type_of(at + i + 1) == TYPE_tuple)
                fg = rgb_to_256(tuple_rgb(tuple::bytes_of(at + i + 1),
                                          static_cast<size_t>(tuple::length_of(at + i + 1))));
            if (key == sym("border-corners") && symbol_of_word(at + i + 1) == sym("round"))
                round = true;
        }
    }
    // A cell outside the clip or off the screen is skipped. A written cell gets the border colour,
    // and its attributes are cleared.
    auto put = [&](int32_t cx, int32_t cy, char32_t c) {
        if (cx < clip.x1 || cx >= clip.x2 || cy < clip.y1 || cy >= clip.y2) return;
        tui_cell_t* cell = screen().at(cx, cy);
        if (cell == nullptr) return;
        cell->code = static_cast<int32_t>(c);
        cell->fg = fg;
        cell->attrs = 0;
    };
    // Edges first, leaving out the corners. The four corners are written after them.
    for (int32_t i = 1; i < wd - 1; ++i) {
        put(x + i, y, U'\u2500');
        put(x + i, y + ht - 1, U'\u2500');
    }
    for (int32_t j = 1; j < ht - 1; ++j) {
        put(x, y + j, U'\u2502');
        put(x + wd - 1, y + j, U'\u2502');
    }
    put(x, y, round ? U'\u256D' : U'\u250C');
    put(x + wd - 1, y, round ? U'\u256E' : U'\u2510');
    put(x, y + ht - 1, round ? U'\u2570' : U'\u2514');
    put(x + wd - 1, y + ht - 1, round ? U'\u256F' : U'\u2518');
    // The title sits on the top edge.
    std::u32string title = text_of(face_facet(&w->face, facet::TEXT));
    // The title is clipped to the columns between the corners.
    if (!title.empty() && wd > 2) {
        text_style_t style;
        style.fg = fg;
        draw_text(screen(), title, x + 1, y,
                  clip_box_t{x + 1, y, std::min(x + wd - 1, clip.x2), y + 1}, style);
    }
}

// --- rich text ----------------------------------------------------------------------------

void update_rich_text(widget_t* w) { layout_styled_text(w->styled, &w->face); }

// The runs hold the text: drawn plain, the text would cover their styles.
void render_rich_text(int32_t x, int32_t y, widget_t* w, const clip_box_t& parent) {
    // With styled runs the face's own text is not drawn.
    draw_face(x, y, w, w->styled.empty() ? 0 : draw_flag::NO_TEXT, parent);
}

// The kinds the terminal has no drawing of: the focus would vanish on them.
bool drawn_kind(int32_t kind) {
    // init_kind takes FOCUSABLE away from these kinds.
    static const char* const undrawn[] = {"slider",    "scroller", "drop-list", "drop-down",
                                          "tab-panel", "calendar", "camera"};
    for (const char* name : undrawn)
        if (kind == sym(name)) return false;
    return true;
}

}  // namespace

// Everything starts at zero. A string text puts the caret at its end, with the whole text's width
// as both cursor_col and text_width.
void reset_edit_state(widget_t* w) {
    cell_t* text = face_facet(&w->face, facet::TEXT);
    w->cursor_index = w->cursor_col = w->text_width = w->scroll_col = 0;
    if (text == nullptr || !string::any_string_q(type_of(text))) return;
    text_measure_t m = shown_columns(w, text_of(text), NO_LIMIT);
    w->cursor_index = m.count;
    w->cursor_col = w->text_width = m.widest;
}

// Every kind starts with render_text. A window draws nothing of its own, and each named kind sets
// the handlers it uses.
void init_kind(widget_t* w) {
    w->render = render_text;
    if (!drawn_kind(w->kind)) w->flags &= ~widget_flag::FOCUSABLE;
    if (w->kind == sym("window")) {
        w->render = nullptr;
    } else if (w->kind == sym("base")) {
        init_base(w);
    } else if (w->kind == sym("field")) {
        w->flags |= widget_flag::SHOWS_CARET;
        reset_edit_state(w);
        w->render = render_field;
        w->handle_event = field_event;
    } else if (w->kind == sym("button")) {
        w->render = render_button;
        w->handle_event = button_event;
    } else if (w->kind == sym("progress")) {
        w->update = update_progress;
        w->render = render_plain;
    } else if (w->kind == sym("check")) {
        w->update = update_check;
        w->render = render_mark;
        w->handle_event = mark_event;
    } else if (w->kind == sym("radio")) {
        w->update = update_radio;
        w->render = render_mark;
        w->handle_event = mark_event;
    } else if (w->kind == sym("text-list")) {
        w->update = prepare_list;
        w->render = render_list;
        w->handle_event = list_event;
    } else if (w->kind == sym("group-box")) {
        w->render = render_group_box;
    } else if (w->kind == sym("rich-text")) {
        w->update = update_rich_text;
        w->render = render_rich_text;
    }
}

namespace routines {

// The argument cell is replaced by a logic value: true when the face has no TYPE facet or its kind
// is drawn.
void drawn_q() {
    cell_t* a = stack::arguments;
    const cell_t* type = face_facet(a, facet::TYPE);
    logic::make_at(a, type == nullptr || drawn_kind(symbol_of_word(type)));
}

}  // namespace routines

}  // namespace zuv::tui
