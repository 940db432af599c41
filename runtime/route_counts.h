// Whether the route counters count (ZUV_PLAN_COUNTS, read once at start-up
// by the plans). It lives here, below every layer that counts, because the
// datatypes' lookups count too and may not name the interpreter's flags.
#pragma once

namespace zuv::routes {
inline bool counting = false;
}
