// The conversions `to` makes between numbers and characters with nothing
// anyone could see: no error, no allocation, no call. A planned call of the
// action on two leaves takes them without a frame; every other pair, and a
// value these would refuse, is the action's.
#pragma once

#include <cstdint>

#include "datatypes/char.h"
#include "runtime/cell.h"

namespace zuv::quiet_to {

// Whether the cell is a datatype! convert may take.
inline bool target_q(const cell_t* datatype) {
    uint32_t t = datatype->data1;
    return type_of(datatype) == TYPE_datatype &&
           (t == TYPE_integer || t == TYPE_float_ || t == TYPE_char_);
}

// The value `to` gives for the datatype! cell and spec, made in out as the
// types' conversions make it in the action's first argument (a copy of the
// datatype! cell: its other words stay); false, out untouched, for anything
// else.
inline bool convert(const cell_t* datatype, const cell_t* spec, cell_t* out) {
    uint8_t from = type_of(spec);
    bool whole = from == TYPE_integer || from == TYPE_char_;
    switch (datatype->data1) {
    case TYPE_integer: {
        int32_t v;
        if (whole) {
            v = static_cast<int32_t>(spec->data2);
        } else if (from == TYPE_float_ || from == TYPE_percent) {
            double d = cell::get_float(spec);
            if (!(d <= 2147483647.0 && d >= -2147483648.0)) return false;  // NaN fails both
            v = static_cast<int32_t>(d);
        } else {
            return false;
        }
        *out = *datatype;
        out->header = TYPE_integer;
        out->data2 = static_cast<uint32_t>(v);
        return true;
    }
    case TYPE_float_: {
        double d;
        if (from == TYPE_integer) d = static_cast<double>(static_cast<int32_t>(spec->data2));
        else if (from == TYPE_char_) d = static_cast<double>(spec->data2);
        else if (from == TYPE_float_ || from == TYPE_percent) d = cell::get_float(spec);
        else return false;
        *out = *datatype;
        out->header = TYPE_float_;
        cell::put_float(out, d);
        return true;
    }
    case TYPE_char_: {
        if (!whole) return false;
        int32_t v = static_cast<int32_t>(spec->data2);
        if (v < 0 || static_cast<uint32_t>(v) > char_::MAX_CODE_POINT) return false;
        *out = *datatype;
        out->header = TYPE_char_;
        out->data2 = static_cast<uint32_t>(v);
        return true;
    }
    default: return false;
    }
}

}  // namespace zuv::quiet_to
