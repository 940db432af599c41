// append's other common case in loops that build text or bytes a piece at a
// time: one character onto text, one byte onto binary. The general way
// passes through the type's append with its owner signals, the guard that
// cuts a failed form back and, for binary, the gathering of the value's
// bytes; a character or a byte has none of those to do.
#include <cstdint>

#include "datatypes/binary.h"
#include "datatypes/series.h"
#include "datatypes/string.h"
#include "interpreter/interpreter.h"

namespace zuv::string {

uint64_t plain_unit_appends = 0;

bool append_unit(cell_t* target, const cell_t* value) {
    uint8_t t = type_of(target);
    uint8_t v = type_of(value);
    bool text = t == TYPE_string && v == TYPE_char_;
    // Only 0 to 255 onto binary: the general way refuses larger ones and
    // takes -128 to -1 as their low byte, which it is left to do.
    bool bytes = t == TYPE_binary && v == TYPE_integer && value->data2 <= 255;
    // An owned or planned target hears of the change: the general way tells it.
    if (!(text || bytes) || interpreter::general_path_only || series::owned_q(target)) return false;
    if (text) {
        append_char(target, value->data2);
    } else {
        uint8_t byte = static_cast<uint8_t>(value->data2);
        binary::rs_append(target, &byte, 1);
    }
    plain_unit_appends++;
    return true;
}

}  // namespace zuv::string
