// Date literals: the general form (1-Jan-2000, 2000-01-01, 1/1/2000 with an
// optional time and zone), the compact ISO form (20000101T120000Z), ISO
// weeks (2000-W01-1) and ordinal days (2000-032).
#include <cctype>
#include <cstring>
#include <string>

#include "lexer/loaders.h"

namespace zuv::lexer {
namespace {

const char* const month_names[12] = {"january",   "february", "march",    "april",
                                     "may",       "june",     "july",     "august",
                                     "september", "october",  "november", "december"};

// Gregorian rule that also holds for negative years, because C++ % on a multiple gives 0 whatever
// the sign: 2000 and -400 are leap years, 1900 is not.
bool leap_q(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12 or the table is read out of range; valid_q checks the month before it calls
// this.
int32_t month_length(int32_t y, int32_t m) {
    static const int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap_q(y) ? 29 : days[m - 1];
}

// Rounds toward minus infinity, unlike /, so negative years count the right number of leap days:
// floor_div(-1, 4) is -1, while -1 / 4 is 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1 March of year 0.
int64_t day_number(int64_t y, int64_t m, int64_t d) {
    // January and February count as months 13 and 14 of the year before, so a leap day falls at
    // the end of the counting year. (153 * (m - 3) + 2) / 5 gives the days before the month: 0 for
    // March, 31 for April, 337 for February. Example: day_number(2000, 3, 1) is 730000 + 500 - 20
    // + 5 = 730485.
    if (m < 3) y -= 1, m += 12;
    return 365 * y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) +
           (153 * (m - 3) + 2) / 5 + d - 1;
}

void from_day_number(int64_t n, int32_t* y, int32_t* m, int32_t* d) {
    // Inverts day_number by estimating the year from the mean year of 365.2425 days. ddd is the
    // day within the March-based year; an estimate one year too high makes it negative, and the
    // year is taken down by one.
    int64_t year = floor_div(10000 * n + 14780, 3652425);
    int64_t ddd =
        n - (365 * year + floor_div(year, 4) - floor_div(year, 100) + floor_div(year, 400));
    if (ddd < 0) {
        --year;
        ddd = n - (365 * year + floor_div(year, 4) - floor_div(year, 100) + floor_div(year, 400));
    }
    // mi counts months from March (0 = March, 10 = January), using 30.6-day steps. mi 10 and 11
    // move the year up by one. Example: ddd 337 gives mi 11, so February of the next year, day 337
    // - 337 + 1 = 1.
    int64_t mi = (100 * ddd + 52) / 3060;
    *m = static_cast<int32_t>((mi + 2) % 12 + 1);
    *y = static_cast<int32_t>(year + (mi + 2) / 12);
    *d = static_cast<int32_t>(ddd - (mi * 306 + 5) / 10 + 1);
}

// Digits to a number, saturating: a long run of digits is out of every range
// the callers accept, never an exception.
int32_t to_int(const std::string& digits) {
    int64_t v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Stops at 99999999 so long digit runs cannot overflow. An empty string gives 0.
        if (v > 99999999) return 99999999;
    }
    return static_cast<int32_t>(v);
}

// The double modulo keeps negative day numbers in 0..6. Example: 730485 (1 Mar 2000) gives 2, a
// Wednesday.
int32_t weekday(int64_t n) { return static_cast<int32_t>(((n + 2) % 7 + 7) % 7); }  // 0 = Monday

struct reader_t {
    // Holds a reference: a reader_t must not outlive the string it reads.
    const std::string& t;
    size_t i = 0;
    bool at_end() const { return i >= t.size(); }
    // Returns '\0' at the end, so the callers' character tests fail there without separate bounds
    // checks.
    char peek() const { return at_end() ? '\0' : t[i]; }
    // Up to max digits (at least one); -1 when none.
    int64_t number(int32_t max, int32_t* count = nullptr) {
        int64_t v = 0;
        int32_t n = 0;
        // Stops after max digits, so with max 2, "123" reads 12 and leaves "3" for the next step.
        while (!at_end() && std::isdigit(static_cast<unsigned char>(t[i])) && n < max)
            v = v * 10 + (t[i++] - '0'), ++n;
        if (count) *count = n;
        return n ? v : -1;
    }
};

// The time part: hours ":" minutes [":" seconds[.fraction]], then the zone.
bool read_time_and_zone(reader_t& r, date_fields_t* out) {
    // Hours and minutes take one or two digits each.
    int64_t h = r.number(2);
    if (h < 0 || r.peek() != ':') return false;
    ++r.i;
    int64_t mi = r.number(2);
    if (mi < 0) return false;
    double sec = 0;
    if (r.peek() == ':') {
        ++r.i;
        size_t from = r.i;
        while (!r.at_end() &&
               (std::isdigit(static_cast<unsigned char>(r.peek())) || r.peek() == '.'))
            ++r.i;
        std::string s = r.t.substr(from, r.i - from);
        // The seconds text is rejected when it is empty, has two dots or starts with a dot. "5."
        // is accepted, and strtod reads it as 5.
        if (s.empty() || s.find('.') != s.rfind('.') || s[0] == '.') return false;
        sec = std::strtod(s.c_str(), nullptr);
    }
    // 60 seconds is out of range.
    if (h > 23 || mi > 59 || sec >= 60) return false;
    out->has_time = true;
    // Seconds since midnight in the written zone: 12:30:15.5 gives 45015.5.
    out->seconds = static_cast<double>(h * 3600 + mi * 60) + sec;
    char c = r.peek();
    if (c == 'Z' || c == 'z') {
        ++r.i;
        // zone_minutes stays 0 from the reset in parse_date.
        out->has_zone = true;
    } else if (c == '+' || c == '-') {
        ++r.i;
        int32_t digits = 0;
        int64_t zh = r.number(4, &digits);
        int64_t zm = 0;
        if (zh < 0) return false;
        // Zone digits are either hh[:mm] or hhmm. "0530" splits into 5 and 30, three digits are
        // rejected, and "-5:30" gives -330.
        if (digits > 2) {
            if (digits != 4) return false;
            zm = zh % 100, zh /= 100;
        } else if (r.peek() == ':') {
            ++r.i;
            zm = r.number(2);
            if (zm < 0) return false;
        }
        if (zh > 15 || zm > 59) return false;
        out->has_zone = true;
        out->zone_minutes = static_cast<int32_t>((zh * 60 + zm) * (c == '-' ? -1 : 1));
    }
    // Nothing may follow the zone.
    return r.at_end();
}

bool valid_q(const date_fields_t& d) {
    // The month is checked first, so month_length is only reached with a valid index.
    return d.month >= 1 && d.month <= 12 && d.year >= -9999 && d.year <= 9999 && d.day >= 1 &&
           d.day <= month_length(d.year, d.month);
}

// 20000101T120000Z
bool compact(const std::string& t, date_fields_t* out) {
    size_t tpos = t.find_first_of("Tt");
    size_t i = t[0] == '-' ? 1 : 0;
    // Allows 5 to 8 digits before T, which is 1 to 4 year digits followed by MMDD. t[0] exists
    // because parse_date rejects empty text.
    if (tpos == std::string::npos || tpos < i + 5 || tpos > i + 8) return false;
    for (size_t k = i; k < tpos; ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    // The year is every digit before the last four.
    out->year = to_int(t.substr(i, tpos - 4 - i)) * (i ? -1 : 1);
    out->month = to_int(t.substr(tpos - 4, 2));
    out->day = to_int(t.substr(tpos - 2, 2));
    reader_t r{t, tpos + 1};
    int32_t n = 0;
    // The compact time needs exactly two digits each for hours and minutes. Seconds follow
    // directly, with an optional fraction.
    int64_t hh = r.number(2, &n);
    if (n != 2) return false;
    int64_t mm = r.number(2, &n);
    if (n != 2 || hh > 23 || mm > 59) return false;
    double sec = 0;
    if (std::isdigit(static_cast<unsigned char>(r.peek()))) {
        size_t from = r.i;
        while (!r.at_end() &&
               (std::isdigit(static_cast<unsigned char>(r.peek())) || r.peek() == '.'))
            ++r.i;
        std::string s = t.substr(from, r.i - from);
        if (s.find('.') != s.rfind('.')) return false;
        sec = std::strtod(s.c_str(), nullptr);
        if (sec >= 60) return false;
    }
    out->has_time = true;
    out->seconds = static_cast<double>(hh * 3600 + mm * 60) + sec;
    char c = r.peek();
    if (c == 'Z' || c == 'z') {
        ++r.i;
        out->has_zone = true;
    } else if (c == '+' || c == '-') {
        ++r.i;
        // The zone takes exactly four digits, as in +0530.
        int64_t zh = r.number(2, &n);
        if (n != 2) return false;
        int64_t zm = r.number(2, &n);
        if (n != 2 || zh > 15 || zm > 59) return false;
        out->has_zone = true;
        out->zone_minutes = static_cast<int32_t>((zh * 60 + zm) * (c == '-' ? -1 : 1));
    }
    return r.at_end() && valid_q(*out);
}

// 2000-W01-1 and 2000-032
bool iso_forms(const std::string& t, date_fields_t* out, bool* matched) {
    *matched = false;
    // Once the week pattern is seen, matched is set, so parse_date tries no other form even when
    // the rest fails.
    if (t.size() >= 8 && t[4] == '-' && (t[5] == 'W' || t[5] == 'w')) {
        *matched = true;
        for (int k = 0; k < 4; ++k)
            if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
        if (!std::isdigit(static_cast<unsigned char>(t[6])) ||
            !std::isdigit(static_cast<unsigned char>(t[7])))
            return false;
        int32_t year = to_int(t.substr(0, 4));
        int32_t week = to_int(t.substr(6, 2));
        int32_t day = 1;
        // An optional "-D" gives the weekday, 1 to 7; with no day, Monday is used.
        if (t.size() == 10 && t[8] == '-' && t[9] >= '1' && t[9] <= '7') day = t[9] - '0';
        else if (t.size() != 8) return false;
        if (week < 1 || week > 53) return false;
        int64_t jan4 = day_number(year, 1, 4);
        // Week 1 is the week that holds 4 January; subtracting its weekday gives that week's
        // Monday. For 2000-W01-1, 4 Jan 2000 is a Tuesday (weekday 1), so the result is 3 Jan
        // 2000.
        int64_t n = jan4 - weekday(jan4) + (week - 1) * 7 + (day - 1);
        from_day_number(n, &out->year, &out->month, &out->day);
        return valid_q(*out);
    }
    size_t dash = t.find('-', 1);
    // The dash is searched from index 1, and everything else must be digits. "1-Jan" has the right
    // length but fails that test, returns with matched still false, and goes on to the general
    // form.
    if (dash != std::string::npos && t.size() == dash + 4) {
        bool digits = true;
        for (size_t k = 0; k < t.size(); ++k)
            if (k != dash && !std::isdigit(static_cast<unsigned char>(t[k]))) digits = false;
        if (!digits) return false;
        *matched = true;
        int32_t year = to_int(t.substr(0, dash));
        int32_t ordinal = to_int(t.substr(dash + 1));
        if (ordinal < 1 || ordinal > (leap_q(year) ? 366 : 365)) return false;
        // Example: 2000-032 is day 32 from 1 January, which is 1 February 2000.
        from_day_number(day_number(year, 1, 1) + ordinal - 1, &out->year, &out->month, &out->day);
        return valid_q(*out);
    }
    return false;
}

bool general(const std::string& t, date_fields_t* out) {
    reader_t r{t};
    int32_t first_digits = 0;
    // The first number may be the day or the year; which one is decided once the last number is
    // known.
    int64_t first = r.number(9, &first_digits);
    if (first < 0) return false;
    char sep = r.peek();
    if (sep != '-' && sep != '/') return false;
    ++r.i;
    int32_t month = 0;
    if (std::isdigit(static_cast<unsigned char>(r.peek()))) {
        int64_t m = r.number(2);
        month = static_cast<int32_t>(m);
    } else {
        size_t from = r.i;
        while (!r.at_end() && std::isalpha(static_cast<unsigned char>(r.peek()))) ++r.i;
        std::string name = t.substr(from, r.i - from);
        // A month name is any prefix of 3 to 9 letters, so "Sep", "Sept" and "September" all work.
        // Any three letters already name only one month.
        if (name.size() < 3 || name.size() > 9) return false;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (int k = 0; k < 12 && !month; ++k)
            if (std::strncmp(month_names[k], name.c_str(), name.size()) == 0 &&
                std::strlen(month_names[k]) >= name.size())
                month = k + 1;
        if (!month) return false;
    }
    // Both separators must be the same character.
    if (r.peek() != sep) return false;
    ++r.i;
    // A year before year 0 is written last, after "/" separators and its
    // sign (31/Dec/-0001): the form dates of those years mold to.
    bool before_zero = sep == '/' && r.peek() == '-';
    if (before_zero) ++r.i;
    int32_t last_digits = 0;
    int64_t last = r.number(9, &last_digits);
    if (last < 0) return false;
    int64_t year, day;
    int32_t year_digits;
    if (before_zero) {
        day = first, year = -last, year_digits = last_digits;
    } else if (first > 99 && last <= 31) {
        year = first, day = last, year_digits = first_digits;
    } else {
        day = first, year = last, year_digits = last_digits;
    }
    // A year of one or two digits is expanded: 50–99 become 1950–1999 and 0–49 become 2000–2049,
    // so 1-Jan-99 is 1999 and 1/1/05 is 2005.
    if (year_digits <= 2 && !before_zero) year += year > 49 ? 1900 : 2000;
    if (year > 9999 || day > 31) return false;
    out->year = static_cast<int32_t>(year);
    out->month = month;
    out->day = static_cast<int32_t>(day);
    if (!r.at_end()) {
        char c = r.peek();
        // After the date, the time is introduced by "/" or "T".
        if (c != '/' && c != 'T' && c != 't') return false;
        ++r.i;
        if (!read_time_and_zone(r, out)) return false;
    }
    return valid_q(*out);
}

}  // namespace

bool parse_date(const uint8_t* p, int32_t length, date_fields_t* out) {
    std::string t(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
    // Rejecting empty text here also guarantees t[0] for compact.
    if (t.empty()) return false;
    *out = date_fields_t{};
    bool matched = false;
    // A matched ISO week or ordinal form decides the result; there is no fallback to other forms.
    if (iso_forms(t, out, &matched) || matched) return matched && valid_q(*out);
    // The search starts at index 1, so a leading minus sign is not taken as a separator. A T that
    // comes before any separator selects the compact form: "20000101T120000Z" is compact, while
    // "2000-01-01T12:00" is general.
    size_t sep = t.find_first_of("-/", 1);
    size_t tpos = t.find_first_of("Tt");
    if (tpos != std::string::npos && (sep == std::string::npos || sep > tpos))
        return compact(t, out);
    return general(t, out);
}

void build_date(cell_t* cell, const date_fields_t& d) {
    int32_t zone = d.has_zone ? d.zone_minutes : 0;
    int32_t magnitude = zone < 0 ? -zone : zone;
    // Bit layout: year from bit 17 upward, a time flag at bit 16, month in bits 12–15, day in bits
    // 7–11, zone sign at bit 6, zone hours in bits 2–5, and zone quarter-hours in bits 0–1.
    uint32_t packed = static_cast<uint32_t>(d.year) << 17 | static_cast<uint32_t>(d.month) << 12 |
                      static_cast<uint32_t>(d.day) << 7;
    double stored = 0;
    if (d.has_time) {
        packed |= 1u << 16;
        // The zone is kept in 15-minute steps, so leftover minutes are dropped: +05:50 is stored
        // as +05:45.
        packed |= (zone < 0 ? 1u : 0u) << 6 | static_cast<uint32_t>(magnitude / 60) << 2 |
                  static_cast<uint32_t>((magnitude % 60) / 15);
        // The stored seconds are UTC, using the zone as stored: 12:00+05:30 gives 43200 - 19800 =
        // 23400. The result may fall outside one day (01:00+02:00 gives -3600), and the date
        // fields stay as written.
        stored = d.seconds - (zone < 0 ? -1 : 1) *
                                 ((magnitude / 60) * 3600.0 + ((magnitude % 60) / 15) * 900.0);
    }
    cell::begin(cell);
    cell->data1 = packed;
    // data1 holds the packed fields and the float holds the seconds, which are 0 when there is no
    // time.
    cell::put_float(cell, stored);
    cell->header = TYPE_date;
}

}  // namespace zuv::lexer
