/*
 * Implements date! values: a packed calendar word in data1 (year, month, day, a zone in whole
 * quarter hours with a west flag, and a has-time flag) and a float time in seconds. The time is
 * kept in UTC terms but counted from the start of the date's local day, so one moment is day
 * number × DAY_SECONDS + time. Day numbers from days_of and from_days are the common currency:
 * setters, arithmetic, epoch conversion and comparison go to a day number and back. normalize
 * folds a time that falls outside the local day into the neighbouring date. init registers make,
 * to, form, mold, path access, pick, compare, add, subtract and random for date!.
 */
#include "datatypes/date.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datatypes/action_types.h"
#include "datatypes/block.h"
#include "datatypes/datatype.h"
#include "datatypes/float.h"
#include "datatypes/integer.h"
#include "datatypes/none.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/time.h"
#include "datatypes/word.h"
#include "runtime/alloc.h"
#include "runtime/decimal_digits.h"
#include "runtime/fire.h"
#include "runtime/platform/platform.h"
#include "runtime/random.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::date {

namespace {

// Floor division and modulo: the calendar is continuous through year 0 and
// before it, which truncating division is not.
inline int64_t fdiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero, so one is subtracted when there is a remainder and the
    // signs differ: fdiv(-1, 4) gives q = 0, then -1.
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
// The result takes the sign of b: fmod_(-1, 7) = -1 - (-1 × 7) = 6.
inline int64_t fmod_(int64_t a, int64_t b) { return a - fdiv(a, b) * b; }

// The day number of 1 March of year y (days_of(y, 3, 1) adds nothing to it): 365 a year plus the
// leap rule's days, counted by floor division so that negative years keep the rule.
inline int64_t year_days(int64_t y) { return 365 * y + fdiv(y, 4) - fdiv(y, 100) + fdiv(y, 400); }

// Months count from March (m = 0) so that a leap day ends its year; January and February (m = 10,
// 11) belong to the previous year. (306m + 5) / 10 gives each month's offset: m = 1 (April) gives
// 31, m = 10 (January) 306. Day 0 gives the last day of the month before, which the setters use to
// roll days.
inline int64_t days_of(int64_t year, int64_t month, int64_t day) {
    int64_t m = (month + 9) % 12;  // month is 1..12 here
    int64_t y = year - m / 10;
    return year_days(y) + (306 * m + 5) / 10 + (day - 1);
}

// Day numbers of the first and last day a packed word can hold.
const int64_t FIRST_DAY = days_of(MIN_YEAR, 1, 1);
const int64_t LAST_DAY = days_of(MAX_YEAR, 12, 31);
// The day number of 1 January 1970: the origin of epoch seconds in to and to_epoch64.
const int32_t EPOCH_DAY = static_cast<int32_t>(days_of(1970, 1, 1));

[[noreturn]] void fire_overflow() { fire(err::overflow); }

// Writes the packed word, the time and the date! header; callers that need a fresh cell call
// cell::begin before it.
inline void put(cell_t* c, uint32_t d, double t) {
    c->data1 = d;
    cell::put_float(c, t);
    c->header = TYPE_date;
}

// The English names stand in for system/locale/months until the system
// object exists (needs system/locale/months).
const char* const month_names[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

// The integer of a path-set value, else invalid-arg with the value.
int32_t integer_arg(const cell_t* v) {
    if (type_of(v) != TYPE_integer) fire(err::invalid_arg, v);
    return integer::get(v);
}

// Zone bits of a set-path or block value: an integer! of hours or a time!.
uint32_t zone_arg(const cell_t* v) {
    // An integer counts hours (5 gives 18000 seconds). A time must be finite, whole and within 1e9
    // seconds before its conversion to int64; zone_from_seconds then applies the quarter-hour and
    // range rules to either.
    switch (type_of(v)) {
    case TYPE_integer: return zone_from_seconds(static_cast<int64_t>(integer::get(v)) * 3600);
    case TYPE_time: {
        double s = cell::get_float(v);
        if (!std::isfinite(s) || std::fabs(s) > 1e9 || s != std::floor(s))
            fire(err::invalid_arg, v);
        return zone_from_seconds(static_cast<int64_t>(s));
    }
    default: fire(err::invalid_arg, v);
    }
}

// Only data1 changes: zone, has-time flag and stored time are kept. The range check comes first so
// that from_days never gets a day outside the packed range.
inline void set_days(cell_t* c, int64_t days) {
    if (days < FIRST_DAY || days > LAST_DAY) fire_overflow();
    uint32_t d = get(c);
    c->data1 = from_days(static_cast<int32_t>(days), zone_of(d), has_time_q(d));
}

}  // namespace

// --- zones ------------------------------------------------------------------

uint32_t zone_from_seconds(int64_t seconds) {
    // The magnitude must be a multiple of 900 seconds and at most 15:45. -19800 (west 5:30) gives
    // 5 << 2 | 1800 / 900 = 22, plus ZONE_WEST. A bad value raises invalid-arg with it as a time!.
    int64_t magnitude = seconds < 0 ? -seconds : seconds;
    if (magnitude % 900 != 0 || magnitude > 15 * 3600 + 45 * 60) {
        cell_t t{};
        time::make_at(&t, static_cast<double>(seconds));
        fire(err::invalid_arg, &t);
    }
    uint32_t bits = static_cast<uint32_t>(magnitude / 3600) << 2 |
                    static_cast<uint32_t>(magnitude % 3600 / 900);
    return seconds < 0 ? bits | ZONE_WEST : bits;
}

// Hours -15..15 and minutes -59..59; positive hours with negative minutes are refused, while 0
// hours may carry negative minutes. Minutes must be quarters and the whole offset at most 15:45.
bool zone_valid_q(int32_t hours, int32_t minutes) {
    if ((hours > 0 && minutes < 0) || hours < -15 || hours > 15 || minutes <= -60 || minutes >= 60)
        return false;
    int32_t m = minutes < 0 ? -minutes : minutes;
    int32_t total = (hours < 0 ? -hours : hours) * 60 + m;
    return m % 15 == 0 && total <= 15 * 60 + 45;
}

// --- calendar -----------------------------------------------------------------

bool leap_year_q(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Indexes by (month - 1) % 12, so months past 12 wrap, while a month below 1 would give a negative
// index.
int32_t month_length(int32_t year, int32_t month) {
    static const int8_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year_q(year) ? 29 : lengths[(month - 1) % 12];
}

int32_t to_days(uint32_t d) {
    int32_t month = month_of(d);
    // A month outside 1..12 is read as January, so that days_of gets the range it assumes.
    if (month < 1 || month > 12) month = 1;  // a cell built by hand; never from the constructors
    return static_cast<int32_t>(days_of(year_of(d), month, day_of(d)));
}

// The inverse of days_of. y is first estimated as a March-based year from n / 365.2425 (the scaled
// ratio), then stepped back once when n falls before that year's 1 March.
uint32_t from_days(int32_t days, uint32_t zone, bool has_time) {
    int64_t n = days;
    int64_t y = fdiv(10000 * n + 14780, 3652425);
    int64_t d = n - year_days(y);
    if (d < 0) {
        y--;
        d = n - year_days(y);
    }
    // mi is the month from March (0..11); adding 2 brings it back to 1..12 and carries January and
    // February into the next calendar year.
    int64_t mi = (100 * d + 52) / 3060;
    int64_t month = (mi + 2) % 12 + 1;
    int64_t year = y + (mi + 2) / 12;
    int64_t day = d - (306 * mi + 5) / 10 + 1;
    // Only the year is checked: months and days computed here are always valid.
    if (year < MIN_YEAR || year > MAX_YEAR) fire_overflow();
    return pack(static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day),
                has_time ? zone : 0u, has_time);
}

int32_t jan1_days(uint32_t d) { return static_cast<int32_t>(days_of(year_of(d), 1, 1)); }

int32_t yearday(uint32_t d) { return to_days(d) - jan1_days(d) + 1; }

// Counts 1..7 over each seven days: 1 January 1970 (day number 719468, as days_of computes it)
// gives (719470 mod 7) + 1 = 4, so 1 falls on a Monday.
int32_t weekday(int32_t days) { return static_cast<int32_t>(fmod_(days + 2, 7)) + 1; }

// w is the weekday of 1 January less one (0 for Monday). The result is the Monday of that week
// when 1 January falls Monday to Thursday, else the next Monday: the first day of ISO week 1.
int32_t iso_week1(uint32_t d, int32_t* wd) {
    int32_t j = jan1_days(d);
    int32_t w = static_cast<int32_t>(fmod_(j + 2, 7));
    if (wd) *wd = w + 1;
    return j - w + (w >= 4 ? 7 : 0);
}

int32_t week(uint32_t d) {
    // e counts days since the Sunday on or before 1 January (0 when it is a Sunday). Week 1 runs
    // from 1 January to the first Saturday. With 1 January a Thursday (e = 4), year days 1-3 are
    // week 1 and day 4, a Sunday, gives (4 + 4 - 1) / 7 + 1 = 2.
    int32_t e = static_cast<int32_t>(fmod_(jan1_days(d) + 3, 7));
    int32_t yd = yearday(d);
    return 7 - e < yd ? (yd + e - 1) / 7 + 1 : 1;
}

int32_t isoweek(uint32_t d) {
    int32_t w1;
    int32_t s = iso_week1(d, &w1);
    int32_t n = to_days(d);
    // A day before its year's week 1 belongs to the previous year's last week: 53 when 1 January
    // is a Friday, or a Saturday after a leap year, else 52.
    if (n < s) {
        if (w1 == 5) return 53;
        if (w1 == 6) return leap_year_q(year_of(d) - 1) ? 53 : 52;
        return 52;
    }
    uint32_t next = pack(year_of(d) + 1, 1, 1, 0, false);
    int32_t s2 = iso_week1(next, nullptr);
    // A day on or after the next year's week 1 is already in that year's week 1.
    return n < s2 ? (n - s) / 7 + 1 : 1;
}

int32_t normalize_time(int32_t days, double* t, uint32_t zone) {
    int32_t n;
    // The raising form of normalize_time_quiet.
    if (!normalize_time_quiet(days, t, zone, &n)) fire_overflow();
    return n;
}

// t is the time in UTC terms, counted from the start of local day days. On return the local time t
// + zone lies in [0, DAY_SECONDS) and *out is the rolled local day. With zone 0 and t =
// DAY_SECONDS + 3600, shift is 1, so the result is day days + 1 and t = 3600. false when the
// result leaves the packed range or the time is not finite; *t and *out are then unchanged.
bool normalize_time_quiet(int32_t days, double* t, uint32_t zone, int32_t* out) {
    double z = zone_seconds(zone);
    double local = *t + z;
    if (!std::isfinite(local)) return false;
    double shift = std::floor(local / DAY_SECONDS);
    double n = days + shift;
    if (n < static_cast<double>(FIRST_DAY) || n > static_cast<double>(LAST_DAY)) return false;
    double rest = *t - shift * DAY_SECONDS;
    // Rounding in the division may leave the local time a hair outside the
    // day; one step back in either direction settles it.
    if (rest + z < 0) {
        rest += DAY_SECONDS;
        n -= 1;
    } else if (rest + z >= DAY_SECONDS) {
        rest -= DAY_SECONDS;
        n += 1;
    }
    *t = rest;
    *out = static_cast<int32_t>(n);
    return true;
}

// local says t is a local clock reading, converted to UTC terms first. The packed word is rebuilt
// from the rolled day; the header stays.
void normalize(cell_t* c, double t, bool local) {
    uint32_t d = get(c);
    uint32_t zone = zone_of(d);
    if (local) t = to_utc(t, zone);
    int32_t days = normalize_time(to_days(d), &t, zone);
    uint32_t packed = from_days(days, zone, has_time_q(d));
    c->data1 = packed;
    cell::put_float(c, t);
}

// --- constructors -----------------------------------------------------------

cell_t* make_at(cell_t* cell, int32_t year, int32_t month, int32_t day, double time,
                int32_t zone_hours, int32_t zone_minutes, bool has_time) {
    // The year is checked before packing and raises out-of-range with the year as an integer!.
    if (year < MIN_YEAR || year > MAX_YEAR) {
        cell_t y{};
        integer::make_at(&y, year);
        fire(err::out_of_range, &y);
    }
    uint32_t zone = 0;
    if (has_time) {
        // zone_from_seconds raises for offsets that are not quarters or exceed 15:45; what it
        // accepts but zone_valid_q refuses (such as positive hours with negative minutes) falls
        // through to the plain invalid-arg.
        if (!zone_valid_q(zone_hours, zone_minutes)) {
            int64_t h = zone_hours, m = zone_minutes < 0 ? -zone_minutes : zone_minutes;
            bool west = zone_hours < 0 || zone_minutes < 0;
            int64_t s = (h < 0 ? -h : h) * 3600 + m * 60;
            zone_from_seconds(west ? -s : s);  // raises
            fire(err::invalid_arg);  // a sign mix that zone_from_seconds cannot see
        }
        int32_t h = zone_hours < 0 ? -zone_hours : zone_hours;
        int32_t m = zone_minutes < 0 ? -zone_minutes : zone_minutes;
        // A negative hour or minute makes the whole zone west, so (-5, -30) and (-5, 30) both give
        // west 5:30.
        zone = static_cast<uint32_t>(h) << 2 | static_cast<uint32_t>(m / 15);
        if (zone_hours < 0 || zone_minutes < 0) zone |= ZONE_WEST;
        if (zone == ZONE_WEST) zone = 0;  // -0:00 is UTC
    }
    cell::begin(cell);
    // The time is given as a local reading and stored in UTC terms; without a time the zone is 0
    // and the time 0.
    put(cell, pack(year, month, day, zone, has_time), has_time ? to_utc(time, zone) : 0.0);
    // A time outside the day (24:00, a negative time) rolls the date.
    if (has_time && !(time >= 0.0 && time < DAY_SECONDS))
        normalize(cell, cell::get_float(cell), false);
    return cell;
}

cell_t* make_at_hms(cell_t* cell, int32_t year, int32_t month, int32_t day, int32_t hours,
                    int32_t minutes, int32_t seconds, int32_t nanoseconds) {
    // The parts are summed as seconds of a UTC day, so values past their units (minutes = 90) roll
    // through make_at's normalization.
    double t = 3600.0 * hours + 60.0 * minutes + seconds + nanoseconds * 1e-9;
    return make_at(cell, year, month, day, t, 0, 0, true);
}

// No checks: d is stored as given.
cell_t* make_raw(cell_t* cell, uint32_t d, double t) {
    put(cell, d, t);
    return cell;
}

// The cell is the new stack top; put writes every field.
cell_t* push(uint32_t d, double t) {
    cell_t* c = stack::push_slot();
    put(c, d, t);
    return c;
}

// The cell is appended to block's tail and begun before put.
cell_t* make_in(cell_t* block, uint32_t d, double t) {
    cell_t* c = alloc::alloc_tail_value(block);
    cell::begin(c);
    put(c, d, t);
    return c;
}

cell_t* now(cell_t* cell, bool utc, bool precise) {
    // The platform gives the local calendar date with its zone and the UTC
    // time of day; the local time of day decides where in that date the
    // stored time falls (just after midnight UTC the local date may already
    // be the next day, or still the previous one).
    double t = platform::get_time(precise);
    // HAS_TIME is forced on: now always gives a timed date in the platform's zone.
    uint32_t d = platform::get_date(utc) | HAS_TIME;
    uint32_t zone = zone_of(d);
    // The local time of day, wrapped into [0, DAY_SECONDS) because fmod keeps the sign of a
    // negative sum.
    double local = std::fmod(t + zone_seconds(zone), DAY_SECONDS);
    if (local < 0) local += DAY_SECONDS;
    put(cell, d, to_utc(local, zone));
    return cell;
}

// --- fields -----------------------------------------------------------------

int32_t field_index(const cell_t* w) {
    // Maps a word to the field index that pick, path access and field_at share: 1 date, 2 year, 3
    // month, 4 day, 5 zone, 6 time, 7 hour, 8 minute, 9 second, 10 weekday, 11 yearday, 12
    // timezone, 13 week, 14 isoweek. -1 for a word of no field or a value that is not a word.
    if (!word::any_word_q(type_of(w))) return -1;
    static const words::id ids[] = {words::id::date,    words::id::year,    words::id::month,
                                    words::id::day,     words::id::zone,    words::id::time,
                                    words::id::hour,    words::id::minute,  words::id::second,
                                    words::id::weekday, words::id::yearday, words::id::timezone,
                                    words::id::week,    words::id::isoweek};
    constexpr size_t count = sizeof ids / sizeof ids[0];
    // The words' own symbols never become another's variant: resolved once.
    static const std::array<int32_t, count + 1> known = [] {
        // Built on the first call; the extra last slot holds julian.
        std::array<int32_t, count + 1> r{};
        for (size_t i = 0; i < count; i++)
            r[i] = symbol::resolve(static_cast<int32_t>(words::symbol_of(ids[i])));
        r[count] = symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::julian)));
        return r;
    }();
    // Symbols are compared after symbol::resolve, on both sides.
    int32_t s = symbol::resolve(word::symbol_of(w));
    for (size_t i = 0; i < count; i++)
        if (s == known[i]) return static_cast<int32_t>(i) + 1;
    // julian reads as yearday.
    return s == known[count] ? 11 : -1;
}

// Fields of the local clock reading. Without a time, zone, timezone and time give none!, hour and
// minute 0 and second 0.0.
void field_at(const cell_t* c, int32_t index, cell_t* out) {
    uint32_t d = get(c);
    double t = get_time(c);
    bool timed = has_time_q(d);
    double local = timed ? to_local(t, zone_of(d)) : 0.0;
    out->header = TYPE_none;
    switch (index) {
    // The date alone: the has-time flag and zone are cleared and the time is 0.
    case 1: put(out, d & ~(HAS_TIME | ZONE_MASK), 0.0); return;
    case 2: integer::make_at(out, year_of(d)); return;
    case 3: integer::make_at(out, month_of(d)); return;
    case 4: integer::make_at(out, day_of(d)); return;
    case 5:
    case 12:
        if (timed) time::make_at(out, zone_seconds(zone_of(d)));
        else none::make_at(out);
        return;
    case 6:
        if (timed) time::make_at(out, local);
        else none::make_at(out);
        return;
    case 7: integer::make_at(out, time::get_hours(local)); return;
    case 8: integer::make_at(out, time::get_minutes(local)); return;
    // The seconds with their fraction, as a float!.
    case 9: float_::make_at(out, std::fmod(local, 60.0)); return;
    case 10: integer::make_at(out, weekday(to_days(d))); return;
    case 11: integer::make_at(out, yearday(d)); return;
    case 13: integer::make_at(out, week(d)); return;
    default: integer::make_at(out, isoweek(d)); return;
    }
}

cell_t* get_field(const cell_t* c, int32_t index) {
    cell_t* out = stack::push_slot();
    field_at(c, index, out);
    return out;
}

// The quiet form for path reads: false rather than an error for an index outside 1..14.
bool path_value(const cell_t* c, const cell_t* element, cell_t* out) {
    int32_t index = type_of(element) == TYPE_integer ? integer::get(element) : field_index(element);
    if (index < 1 || index > 14) return false;
    field_at(c, index, out);
    return true;
}

// Lands on the Monday that starts ISO week w, not on the current weekday: w = 1 gives iso_week1's
// day.
void set_isoweek(cell_t* c, int32_t w) {
    set_days(c, iso_week1(get(c), nullptr) + 7 * (static_cast<int64_t>(w) - 1));
}

void set_weekday(cell_t* c, int32_t wd) {
    int64_t n = to_days(get(c));
    set_days(c, n + (static_cast<int64_t>(wd) - 1) - fmod_(n + 2, 7));
}

// Day 1 is 1 January; day 0 gives 31 December of the previous year.
void set_yearday(cell_t* c, int32_t day) {
    set_days(c, jan1_days(get(c)) + static_cast<int64_t>(day) - 1);
}

// Months past the year's ends carry into the year: 13 gives January of the next year, 0 December
// of the previous one.
void set_month(cell_t* c, int32_t month) {
    uint32_t d = get(c);
    int64_t m = static_cast<int64_t>(month) - 1;
    int64_t year = year_of(d) + fdiv(m, 12);
    if (year < MIN_YEAR || year > MAX_YEAR) fire_overflow();
    // Through the day number, so that 31 April becomes 1 May.
    set_days(c, days_of(year, fmod_(m, 12) + 1, day_of(d)));
}

// The stored time is counted from the local day's start in UTC terms, so day number × DAY_SECONDS
// + time is the moment itself; it is rounded half up to a whole second.
int64_t to_epoch64(const cell_t* c) {
    int64_t days = to_days(get(c)) - EPOCH_DAY;
    return days * DAY_SECONDS + static_cast<int64_t>(std::floor(get_time(c) + 0.5));
}

int32_t to_epoch(const cell_t* c) {
    int64_t s = to_epoch64(c);
    // Out of the 32-bit range raises type-limit, naming integer!.
    if (s < INT32_MIN || s > INT32_MAX) {
        cell_t t;
        datatype::make_at(&t, TYPE_integer);
        fire(err::type_limit, &t);
    }
    return static_cast<int32_t>(s);
}

// The seconds from b to a as moments, zones already folded into the stored times.
double difference(const cell_t* a, const cell_t* b) {
    double days = static_cast<double>(to_days(get(a))) - to_days(get(b));
    return days * DAY_SECONDS + (get_time(a) - get_time(b));
}

// Seconds from day number 0, in the same terms as difference.
double instant(const cell_t* c) {
    return static_cast<double>(to_days(get(c))) * DAY_SECONDS + get_time(c);
}

// --- arithmetic ---------------------------------------------------------------

namespace {

enum class math_fault { none, not_related, invalid_type, overflow };

// value1 (a date) op value2 into value1, or the fault the action raises,
// value1 then unchanged.
math_fault compute(int32_t code, cell_t* value1, const cell_t* value2) {
    // Works on copies of the fields and writes value1 only on success.
    uint32_t d = get(value1);
    int64_t days = to_days(d);
    double t = get_time(value1);
    bool timed = has_time_q(d);
    double sign = code == math_op::SUBTRACT ? -1.0 : 1.0;
    switch (type_of(value2)) {
    // An integer counts days; a time counts seconds and gives an untimed date a time.
    case TYPE_integer: days += static_cast<int64_t>(sign) * integer::get(value2); break;
    case TYPE_time:
        t += sign * cell::get_float(value2);
        timed = true;
        break;
    case TYPE_date: {
        if (code != math_op::SUBTRACT) return math_fault::not_related;
        // Whole days elapsed between the two instants, rounded down, so that
        // the answer depends on the moments and not on how they are written.
        double days_between = std::floor(difference(value1, value2) / DAY_SECONDS);
        // The result replaces the date with an integer!: 2 January 00:00 less 1 January 23:00 is
        // 3600 seconds, floor(1/24) = 0 days.
        value1->header = TYPE_integer;
        value1->data2 = static_cast<uint32_t>(static_cast<int32_t>(days_between));
        return math_fault::none;
    }
    default: return math_fault::invalid_type;
    }
    // An untimed date that stays untimed keeps zone 0.
    uint32_t zone = timed ? zone_of(d) : 0u;
    int32_t n;
    // The day range is checked before the int32 cast; normalize_time_quiet then rolls a time
    // outside the local day into the neighbouring dates.
    if (days < FIRST_DAY || days > LAST_DAY ||
        !normalize_time_quiet(static_cast<int32_t>(days), &t, zone, &n))
        return math_fault::overflow;
    put(value1, from_days(n, zone, timed), t);
    return math_fault::none;
}

}  // namespace

// The two arguments sit at the start of the argument area; each fault raises the error its case
// names.
void do_math(int32_t code) {
    cell_t* value1 = stack::arguments;
    cell_t* value2 = value1 + 1;
    switch (compute(code, value1, value2)) {
    case math_fault::none: return;
    case math_fault::not_related: integer::fire_not_related(TYPE_date);
    case math_fault::invalid_type: integer::fire_invalid_type(value2);
    case math_fault::overflow: fire_overflow();
    }
}

// The non-raising form for a date on either side: an integer or time on the left is allowed only
// for add, and the date is then taken from the right. left gets the result, a date or, for date
// less date, an integer!; false leaves both unchanged.
bool math_quiet(int32_t code, cell_t* left, const cell_t* right) {
    const cell_t* date = left;
    const cell_t* other = right;
    if (type_of(left) != TYPE_date) {
        // An integer or a time on the left: their actions add a date by
        // taking it as the left operand, and refuse the rest.
        uint8_t lt = type_of(left);
        if (code != math_op::ADD || (lt != TYPE_integer && lt != TYPE_time)) return false;
        date = right;
        other = left;
    }
    // Only add and subtract have a result here.
    if (code != math_op::ADD && code != math_op::SUBTRACT) return false;
    cell_t result = *date;
    if (compute(code, &result, other) != math_fault::none) return false;
    *left = result;
    return true;
}

void add() { do_math(math_op::ADD); }
void subtract() { do_math(math_op::SUBTRACT); }

// --- make and to --------------------------------------------------------------

namespace {

// Builds a date from the values of a block; validate says make (the given
// fields must survive unchanged) rather than to (they roll forward).
void from_block(cell_t* result, cell_t* spec, bool validate) {
    // Transitions per state for integer!, time! and float! (-1: none).
    static const int8_t next[14][3] = {
        {1, -1, -1},  {2, -1, -1},  {3, -1, -1},  {8, 4, -1},   {6, 5, -1},
        {-1, -1, -1}, {7, -1, -1},  {-1, -1, -1}, {9, -1, -1},  {10, -1, 10},
        {12, 11, -1}, {-1, -1, -1}, {13, -1, -1}, {-1, -1, -1},
    };
    int32_t count = block::rs_length_q(spec);
    cell_t* items = block::rs_head(spec);
    // States: 1-3 after the three numbers; 4 after a time of day, then 5 for a zone as time or 6-7
    // for zone hours and minutes; 8-10 after hours, minutes and seconds (an integer or a float),
    // then 11 for a zone as time or 12-13 for zone hours and minutes. A value with no transition,
    // or of another type, raises bad-to-arg.
    int32_t state = 0;
    int64_t numbers[3] = {0, 0, 0};
    int64_t hms[3] = {0, 0, 0};
    double fraction = 0.0, time_of_day = 0.0;
    int64_t zone_h = 0, zone_m = 0;
    double zone_time = 0.0;
    bool zone_as_time = false, have_zone = false, time_given = false;
    for (int32_t i = 0; i < count; i++) {
        const cell_t* v = items + i;
        uint8_t t = type_of(v);
        int col = t == TYPE_integer ? 0 : t == TYPE_time ? 1 : t == TYPE_float_ ? 2 : -1;
        if (col < 0 || next[state][col] < 0) integer::fire_bad_to_arg(TYPE_date, spec);
        state = next[state][col];
        int64_t n = t == TYPE_integer ? integer::get(v) : 0;
        double f = t != TYPE_integer ? cell::get_float(v) : 0.0;
        switch (state) {
        case 1:
        case 2:
        case 3: numbers[state - 1] = n; break;
        case 4:
            time_of_day = f;
            time_given = true;
            break;
        case 8:
            hms[0] = n;
            time_given = true;
            break;
        case 9: hms[1] = n; break;
        case 10:
            if (t == TYPE_integer) hms[2] = n;
            else fraction = f;
            break;
        case 5:
        case 11:
            zone_time = f;
            zone_as_time = have_zone = true;
            break;
        case 6:
        case 12:
            zone_h = n;
            have_zone = true;
            break;
        case 7:
        case 13: zone_m = n; break;
        }
    }
    if (count < 3) integer::fire_bad_to_arg(TYPE_date, spec);
    int64_t day = numbers[0], month = numbers[1], year = numbers[2];
    // The first number is the year when it is above 99 and larger than the third: [2024 3 15] and
    // [15 3 2024] give the same date.
    if (numbers[0] > 99 && numbers[0] > numbers[2]) {
        year = numbers[0];
        day = numbers[2];
    }
    if (year < MIN_YEAR || year > MAX_YEAR) integer::fire_bad_to_arg(TYPE_date, spec);
    if (state >= 8 && validate &&
        (hms[1] < 0 || hms[1] > 59 || hms[2] < 0 || hms[2] > 59 || fraction < 0.0 ||
         fraction >= 60.0))
        integer::fire_bad_to_arg(TYPE_date, spec);
    // A float seconds value is used when nonzero, else the integer seconds.
    if (state >= 8)
        time_of_day = 3600.0 * hms[0] + 60.0 * hms[1] + (fraction != 0.0 ? fraction : hms[2]);
    if (!std::isfinite(time_of_day)) integer::fire_bad_to_arg(TYPE_date, spec);

    // The zone, refused rather than rounded when it is not a whole number of
    // quarter hours.
    uint32_t zone = 0;
    // Both zone forms are reduced to seconds and checked here, so that a bad zone raises
    // bad-to-arg with the block rather than zone_from_seconds' invalid-arg.
    if (have_zone) {
        int64_t seconds;
        if (zone_as_time) {
            if (!std::isfinite(zone_time) || zone_time != std::floor(zone_time) ||
                std::fabs(zone_time) > 1e6)
                integer::fire_bad_to_arg(TYPE_date, spec);
            seconds = static_cast<int64_t>(zone_time);
        } else {
            if (zone_m < 0 || zone_m >= 60 || zone_h < -15 || zone_h > 15)
                integer::fire_bad_to_arg(TYPE_date, spec);
            // The minutes take the sign of the hours: -5 30 gives -19800.
            seconds = zone_h * 3600 + (zone_h < 0 ? -zone_m : zone_m) * 60;
        }
        int64_t magnitude = seconds < 0 ? -seconds : seconds;
        if (magnitude % 900 != 0 || magnitude > 15 * 3600 + 45 * 60)
            integer::fire_bad_to_arg(TYPE_date, spec);
        zone = zone_from_seconds(seconds);
    }

    // Any value past the three numbers makes the date timed.
    bool timed = count > 3;
    cell::begin(result);
    // Sets the header, the has-time flag and a zero time before data1 is replaced by the rolled
    // day.
    put(result, pack(static_cast<int32_t>(year), 1, 1, 0, timed), 0.0);
    // Month and day roll forward through the day number: month 14 is
    // February of the next year, day 30 of February early March.
    int64_t m = month - 1;
    int64_t y = year + fdiv(m, 12);
    if (y < MIN_YEAR || y > MAX_YEAR) integer::fire_bad_to_arg(TYPE_date, spec);
    // Day 0 of the month is the last day of the month before, so adding day counts from there: [30
    // 2 2023] gives 2 March.
    int64_t n = days_of(y, fmod_(m, 12) + 1, 0) + day;
    if (n < FIRST_DAY || n > LAST_DAY) integer::fire_bad_to_arg(TYPE_date, spec);
    result->data1 = from_days(static_cast<int32_t>(n), zone, timed);
    // The time of day is a local reading; a time past the day (hour 25) rolls the date.
    if (timed) normalize(result, time_of_day, true);

    // For make, nothing may have rolled: the year, month and day must come out as given, the hour
    // must be 0..23 and the minutes must match the local reading after conversion.
    if (validate) {
        uint32_t d = get(result);
        bool ok = year_of(d) == year && month_of(d) == month && day_of(d) == day;
        if (ok && time_given) {
            int32_t hour = static_cast<int32_t>(std::floor(time_of_day / 3600.0));
            ok = hour >= 0 && hour <= 23 &&
                 time::get_minutes(time_of_day) ==
                     time::get_minutes(to_local(get_time(result), zone_of(d)));
        }
        if (!ok) integer::fire_bad_to_arg(TYPE_date, spec);
    }
}

}  // namespace

// The prototype's own type is not used: every path writes a date! into proto, or raises
// bad-to-arg.
cell_t* to(cell_t* proto, cell_t* spec, int32_t) {
    switch (type_of(spec)) {
    case TYPE_date:
        *proto = *spec;
        cell::clear_new_line(proto);
        return proto;
    case TYPE_integer: {
        // Epoch seconds, UTC: -1 gives 31 December 1969 with a time one second short of a day,
        // through floor division and modulo.
        int64_t s = integer::get(spec);
        put(proto, from_days(static_cast<int32_t>(EPOCH_DAY + fdiv(s, DAY_SECONDS)), 0, true),
            static_cast<double>(fmod_(s, DAY_SECONDS)));
        return proto;
    }
    case TYPE_block:
    case TYPE_paren:
    case TYPE_hash: {
        cell_t result;
        // Built in a local cell, so that an error raised in from_block leaves proto as it was.
        from_block(&result, spec, false);
        *proto = result;
        return proto;
    }
    default: integer::fire_bad_to_arg(TYPE_date, spec);
    }
}

// Only blocks differ from to: make refuses fields that would roll.
cell_t* make(cell_t* proto, cell_t* spec, int32_t type) {
    switch (type_of(spec)) {
    case TYPE_block:
    case TYPE_paren:
    case TYPE_hash: {
        cell_t result;
        from_block(&result, spec, true);
        *proto = result;
        return proto;
    }
    default: return to(proto, spec, type);
    }
}

// --- random -----------------------------------------------------------------

cell_t* random(cell_t* value, bool seed, bool secure, bool) {
    // With seed, the packed word plus the whole seconds of the time (0 when they do not fit in
    // int32) seed the generator, and the result is unset!.
    uint32_t d = get(value);
    if (seed) {
        double t = get_time(value);
        uint32_t whole = std::isfinite(t) && std::fabs(t) < 2147483648.0
                             ? static_cast<uint32_t>(static_cast<int32_t>(t))
                             : 0u;
        random::srand(static_cast<int32_t>(d + whole));
        value->header = TYPE_unset;
        return value;
    }
    // The random value, less one, is a day number for from_days, in the date's zone and with its
    // has-time flag.
    int32_t r = random::int_uniform(secure, to_days(d));
    bool timed = has_time_q(d);
    put(value, from_days(r - 1, zone_of(d), timed), 0.0);
    if (timed) {
        double k;
        if (secure) {
            double r1 = random::rand_secure(), r2 = random::rand_secure();
            k = std::floor((r1 + r2) / (2147483648.0 / 3600.0));
        } else {
            k = std::floor(static_cast<double>(random::rand()) * 3600.0 / 2147483647.0);
        }
        // k / 3600 of a day gives a local time in whole steps of DAY_SECONDS / 3600, normalized
        // with the date's zone.
        normalize(value, k / 3600.0 * DAY_SECONDS, true);
    }
    return value;
}

// --- text form ----------------------------------------------------------------

namespace {

// The text of a date; a loadable one (mold's) writes its seconds with every digit that load
// needs to read back the same instant.
int32_t text_of(cell_t* value, cell_t* buffer, int32_t limit, bool loadable) {
    // Returns limit less the characters written. An untimed date is written as day, a three-letter
    // month name and year.
    uint32_t d = get(value);
    double local = has_time_q(d) ? to_local(get_time(value), zone_of(d)) : 0.0;
    // form rounds the time as it will be written; mold keeps every digit, so only form's time can
    // round up to a whole day.
    if (!loadable) local = time::written(local);
    if (local >= DAY_SECONDS) {
        // The seconds round up into the next day: write that day at midnight,
        // which loads back as the same instant.
        int32_t days = to_days(d) + 1;
        if (days <= LAST_DAY) {
            d = from_days(days, zone_of(d), true);
            local = 0.0;
        }
    }
    int32_t year = year_of(d);
    int32_t month = month_of(d);
    if (month < 1 || month > 12) fire(err::invalid_months);
    // '/' separates the parts of a negative year, whose year then starts with its own '-'.
    char sep = year < 0 ? '/' : '-';
    char text[96];
    int32_t abs_year = year < 0 ? -year : year;
    int32_t n = decimal_digits::write_signed(text, day_of(d));
    text[n++] = sep;
    for (const char* m = month_names[month - 1]; *m && m < month_names[month - 1] + 3; m++)
        text[n++] = *m;
    text[n++] = sep;
    if (year < 0) text[n++] = '-';
    // Years up to 99 are written with the width argument 4, others with 1.
    n += decimal_digits::write(text + n, static_cast<uint32_t>(abs_year), abs_year <= 99 ? 4 : 1);
    if (has_time_q(d)) text[n++] = '/';
    text[n] = '\0';
    string::concatenate_literal(buffer, text);
    limit -= n;
    if (!has_time_q(d)) return limit;
    uint32_t zone = zone_of(d);
    limit = loadable ? time::serialize_loadable(local, buffer, limit)
                     : time::serialize(local, buffer, limit);
    // A zero zone, east or west, is written without an offset; otherwise the sign, two digits of
    // hours and two of minutes from the quarters.
    if ((zone & ~ZONE_WEST) != 0) {
        n = 0;
        text[n++] = (zone & ZONE_WEST) ? '-' : '+';
        n += decimal_digits::write(text + n, (zone >> 2) & 0x0F, 2);
        text[n++] = ':';
        n += decimal_digits::write(text + n, (zone & 3) * 15, 2);
        text[n] = '\0';
        string::concatenate_literal(buffer, text);
        limit -= n;
    }
    return limit;
}

}  // namespace

// form's text, rounded as time::written does.
int32_t form(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    return text_of(value, buffer, limit, false);
}

// mold's text, which load reads back to the same moment.
int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    return text_of(value, buffer, how.limit, true);
}

// --- path access and pick -----------------------------------------------------

bool set_part_quiet(cell_t* date, const cell_t* element, const cell_t* data) {
    // The quiet form of the year, month and day setters: false rather than an error for any other
    // field, a non-integer value or a result out of range, with the date then unchanged.
    int32_t index = -1;
    if (type_of(element) == TYPE_integer) index = integer::get(element);
    else if (type_of(element) == TYPE_word) index = field_index(element);
    if (index < 2 || index > 4 || type_of(data) != TYPE_integer) return false;
    uint32_t d = get(date);
    int64_t v = integer::get(data);
    int64_t days;
    switch (index) {
    case 2:
        if (v < MIN_YEAR || v > MAX_YEAR) return false;
        days = days_of(v, month_of(d), day_of(d));
        break;
    case 3: {
        // Months past the year's ends carry into the years, which must stay
        // in range.
        int64_t year = year_of(d) + fdiv(v - 1, 12);
        if (year < MIN_YEAR || year > MAX_YEAR) return false;
        days = days_of(year, fmod_(v - 1, 12) + 1, day_of(d));
        break;
    }
    // Day 0 is the last day of the month before; days past the month roll forward.
    default: days = days_of(year_of(d), month_of(d), 0) + v; break;
    }
    if (days < FIRST_DAY || days > LAST_DAY) return false;
    set_days(date, days);
    return true;
}

// With no value, pushes the field. With one, sets the field on a copy and writes back only
// data1-3, so that the header and any error leave the parent as it was.
cell_t* eval_path(cell_t* parent, cell_t* element, cell_t* value, cell_t* path, cell_t*, cell_t*,
                  int32_t, bool, bool, bool, bool) {
    int32_t index = -1;
    if (type_of(element) == TYPE_integer) index = integer::get(element);
    else index = field_index(element);
    if (index < 1 || index > 14) fire(err::invalid_path, path, element);
    if (!value) return get_field(parent, index);

    // Work on a copy: an error leaves the date as it was.
    cell_t c = *parent;
    uint32_t d = get(&c);
    double t = get_time(&c);
    switch (index) {
    // The new date's calendar part; a timed one keeps this date's zone and, if this date had a
    // time, its time. An untimed new date drops the time.
    case 1: {
        if (type_of(value) != TYPE_date) fire(err::invalid_arg, value);
        uint32_t v = get(value);
        bool timed = has_time_q(v);
        c.data1 = (v & ~(HAS_TIME | ZONE_MASK)) | (timed ? (HAS_TIME | zone_of(d)) : 0u);
        if (!timed) cell::put_float(&c, 0.0);
        else if (!has_time_q(d)) cell::put_float(&c, 0.0);
        break;
    }
    // Out of range raises out-of-range with the value; 29 February in a non-leap year becomes 1
    // March.
    case 2: {
        int32_t y = integer_arg(value);
        if (y < MIN_YEAR || y > MAX_YEAR) fire(err::out_of_range, value);
        set_days(&c, days_of(y, month_of(d), day_of(d)));
        break;
    }
    case 3: set_month(&c, integer_arg(value)); break;
    case 4: set_days(&c, days_of(year_of(d), month_of(d), 0) + integer_arg(value)); break;
    // zone and timezone differ only for a date that already has a time.
    case 5:
    case 12: {
        uint32_t zone = zone_arg(value);
        if (!has_time_q(d)) {
            // A zone gives the date a time: midnight in that zone.
            c.data1 = (d & ~ZONE_MASK) | HAS_TIME | zone;
            cell::put_float(&c, to_utc(0.0, zone));
        } else if (index == 5) {
            // The clock reading stays; the instant moves.
            c.data1 = (d & ~ZONE_MASK) | zone;
            cell::put_float(&c, to_utc(to_local(t, zone_of(d)), zone));
        } else {
            // The instant stays; the clock reading moves.
            c.data1 = (d & ~ZONE_MASK) | zone;
            normalize(&c, t, false);
        }
        break;
    }
    // none! removes the time; a time is set as the local reading and rolls the date when it is
    // outside the day. An untimed date gets a time with zone 0.
    case 6:
        if (type_of(value) == TYPE_none) {
            c.data1 = d & ~(HAS_TIME | ZONE_MASK);
            cell::put_float(&c, 0.0);
        } else if (type_of(value) == TYPE_time) {
            if (!has_time_q(d)) c.data1 = (d & ~ZONE_MASK) | HAS_TIME;
            normalize(&c, cell::get_float(value), true);
        } else {
            fire(err::invalid_arg, value);
        }
        break;
    case 7:
    case 8:
    case 9: {
        // The part is set on the local clock reading, which lies within the
        // day, whatever the zone's quarter hours.
        double local = has_time_q(d) ? to_local(t, zone_of(d)) : 0.0;
        // index - 6 gives time::set_field 1, 2 or 3 for hour, minute and second.
        local = time::set_field(local, index - 6, value);
        c.data1 = has_time_q(d) ? d : (d & ~ZONE_MASK) | HAS_TIME;
        normalize(&c, local, true);
        break;
    }
    case 10: set_weekday(&c, integer_arg(value)); break;
    case 11: set_yearday(&c, integer_arg(value)); break;
    // Week 1 starts on 1 January; week w > 1 starts on the Sunday that week() counts as its first.
    // With 1 January a Thursday, w = 2 gives j + 14 - 4 - 7 = j + 3, the Sunday 4 January.
    case 13: {
        int64_t w = integer_arg(value);
        int64_t j = jan1_days(d);
        set_days(&c, w <= 1 ? j : j + 7 * w - fmod_(j + 3, 7) - 7);
        break;
    }
    default: set_isoweek(&c, integer_arg(value)); break;
    }
    // The header is left alone: every case keeps the date! type.
    parent->data1 = c.data1;
    parent->data2 = c.data2;
    parent->data3 = c.data3;
    // The owner of the cell (an object field, an owned series) is told of
    // the change by the path evaluation that called us.
    return value;
}

// A word selects a field by name, else the integer index is used; a word of no field raises
// out-of-range.
cell_t* pick(cell_t* value, int32_t index, cell_t* index_cell) {
    if (word::any_word_q(type_of(index_cell))) index = field_index(index_cell);
    if (index < 1 || index > 14) fire(err::out_of_range, index_cell);
    return get_field(value, index);
}

// --- comparison ---------------------------------------------------------------

int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    // -2 for a value that is not a date.
    if (type_of(value2) != TYPE_date) return -2;
    // For ops 2 and 10 the dates must be written the same: equal packed words, equal times, zone
    // included. 0 for equal, 1 otherwise.
    if (op == 2 || op == 10) {
        // Strict: the same fields written the same way, zone included.
        return value1->data1 == value2->data1 && value1->data2 == value2->data2 &&
                       value1->data3 == value2->data3
                   ? 0
                   : 1;
    }
    // Two days with no time: whole days apart or the same, which the
    // seconds below would show as well.
    int32_t order;
    // day_order gives the order itself when it can, skipping the seconds.
    if (day_order(value1, value2, &order)) return order;
    uint32_t d1 = get(value1), d2 = get(value2);
    // Both reduced to seconds from the second date's day, so that the stored
    // times keep their precision for the near-equality of floats.
    // Dates of one month differ by their days alone: a sort by date mostly
    // compares such dates, and the calendar's conversion is most of the work.
    int32_t days = year_of(d1) == year_of(d2) && month_of(d1) == month_of(d2)
                       ? day_of(d1) - day_of(d2)
                       : to_days(d1) - to_days(d2);
    // The first date is moved to seconds from the second date's day, so b is its time alone.
    double a = static_cast<double>(days) * DAY_SECONDS + get_time(value1);
    double b = get_time(value2);
    switch (op) {
    // These ops treat nearly equal seconds as equal (0); unequal seconds give their order, or 1
    // when float_::order calls them equal.
    case 0:
    case 1:
    case 9:
    case 11:
    case 12: {
        if (float_::almost_equal_q(a, b)) return 0;
        int32_t o = float_::order(a, b);
        return o != 0 ? o : 1;
    }
    // Other ops take the plain order of the seconds.
    default: return float_::order(a, b);
    }
}

// Registers date! with its actions; compare also serves as the quiet compare.
void init() {
    datatype::record_t r(TYPE_date, 0, "date!");
    r.own<ACT_make>(make);
    r.own<ACT_random>(random);
    r.own<ACT_to>(to);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_eval_path>(eval_path);
    r.own<ACT_compare>(compare);
    r.quiet_compare = compare;
    r.own<ACT_add>(add);
    r.own<ACT_subtract>(subtract);
    r.own<ACT_pick>(pick);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::date
