// Lookups and stores of map! keys with nothing called or raised: the short
// ways of planned calls of select, find and put (map.h).

#include "datatypes/integer.h"
#include "datatypes/map.h"
#include "datatypes/string.h"
#include "datatypes/word.h"
#include "runtime/hashtable.h"

namespace zuv::map {

namespace {

// The key cell of key's entry without case, live or removed, or nullptr;
// *known false where key is of a kind these lookups leave to find_entry.
// A word kind is found as find_entry finds it; a text kind and an integer
// and a char have a probe of their own that compares in place.
inline cell_t* quiet_entry(const cell_t* map, const cell_t* key, bool* known) {
    uint8_t t = type_of(key);
    *known = true;
    if (t == TYPE_word || t == TYPE_set_word || t == TYPE_lit_word || t == TYPE_get_word)
        return word_entry(map, word::symbol_of(key), false);
    if (t == TYPE_integer) {
        count_lookup(integer_key_probes);
        return hashtable::find_map_integer(table_of(map), integer::get(key), nullptr);
    }
    if (t == TYPE_char_) {
        count_lookup(char_key_probes);
        return hashtable::find_map_char(table_of(map), key->data2, nullptr);
    }
    if (string::any_string_q(t)) {
        count_lookup(text_key_probes);
        return hashtable::find_map_text(table_of(map), key, false, nullptr);
    }
    *known = false;
    return nullptr;
}

}  // namespace

bool quiet_select(const cell_t* map, const cell_t* key, cell_t* out) {
    bool known;
    const cell_t* k = quiet_entry(map, key, &known);
    if (!known || (k && k[1].header == 0)) return false;
    *out = k ? k[1] : cell_t{TYPE_none, 0, 0, 0};
    return true;
}

bool quiet_find(const cell_t* map, const cell_t* key, cell_t* out) {
    bool known;
    const cell_t* k = quiet_entry(map, key, &known);
    if (!known || (k && k[1].header == 0)) return false;
    if (k == nullptr) {
        *out = cell_t{TYPE_none, 0, 0, 0};
        return true;
    }
    // A text key goes out as a copy (hand_out_key), the one allocation of
    // these ways: the stored key is read into out first, and its series is
    // the map's, held where the map is.
    *out = *k;
    hand_out_key(out);
    return true;
}

bool quiet_put(const cell_t* map, const cell_t* key, const cell_t* value) {
    bool known;
    cell_t* k = quiet_entry(map, key, &known);
    if (!known || k == nullptr || k[1].header == 0) return false;
    k[1] = *value;
    cell::clear_new_line(k + 1);
    return true;
}

}  // namespace zuv::map
