/*
 * Makes tag! a string! whose text is shown between angle brackets. The loaders and push build
 * string cells and then retype them to tag!, while form and mold wrap the string's own form output
 * in "<" and ">". checked rejects a tag made from some other value when its text would not lex
 * back as that same single tag. init registers the type with string! as parent, inheriting its
 * remaining actions.
 */
#include "datatypes/tag.h"

#include <string>

#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "lexer/lexer.h"
#include "runtime/fire.h"
#include "runtime/stack.h"
#include "runtime/unicode.h"

namespace zuv::tag {

cell_t* load_at(const uint8_t* utf8, int64_t count, cell_t* cell) {
    cell_t* c = string::load_at(utf8, count, cell, string::ENCODING_UTF8);
    cell::set_type(c, TYPE_tag);
    return c;
}

cell_t* load_in(const uint8_t* utf8, int64_t count, cell_t* block) {
    cell_t* c = string::load_in(utf8, count, block, string::ENCODING_UTF8);
    cell::set_type(c, TYPE_tag);
    return c;
}

cell_t* push(const cell_t* value) {
    cell_t* c = stack::push(value);
    cell::set_type(c, TYPE_tag);
    return c;
}

int32_t form(cell_t* value, cell_t* buffer, bool part, int32_t limit) {
    string::append_char(buffer, '<');
    // One unit of the limit goes to the "<". With part set and nothing left, the text is skipped
    // but ">" is still written, and the final minus one counts it.
    limit--;
    if (!part || limit > 0) limit = string::form(value, buffer, part, limit);
    string::append_char(buffer, '>');
    return limit - 1;
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    return form(value, buffer, how.part, how.limit);
}

namespace {

// Whether the lexer reads the tag's text between "<" and ">" back as that
// one tag: text that ends the token early (a ">" or a quote left open) or
// starts none (a blank, a double quote, "=" first) does not.
bool loads_back_q(const cell_t* tag) {
    if (unicode::holds_surrogate_q(tag)) return false;
    std::string text = "<" + unicode::to_utf8(tag) + ">";
    lexer::token_list_t t = lexer::tokens(reinterpret_cast<const uint8_t*>(text.data()),
                                          static_cast<int32_t>(text.size()));
    // The text must lex as exactly one tag token that starts at 0 and reaches the end. A shorter
    // token means the tag closed early.
    return t.tokens.size() == 1 && t.kind == TYPE_tag && t.tokens[0].start == 0 &&
           t.tokens[0].end >= static_cast<int32_t>(text.size());
}

}  // namespace

cell_t* checked(cell_t* made, cell_t* spec) {
    // A spec that is already a tag, or an empty result, is not lexed again.
    if (type_of(spec) != TYPE_tag && type_of(made) == TYPE_tag && string::rs_length_q(made) > 0 &&
        !loads_back_q(made))
        fire(err::invalid_chars, spec);
    return made;
}

void init() {
    datatype::record_t r(TYPE_tag, TYPE_string, "tag!");
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.inherit({ACT_make, ACT_reflect, ACT_to, ACT_eval_path, ACT_compare, ACT_modify});
    r.inherit_range(ACT_append, ACT_select);
    r.inherit_range(ACT_skip, ACT_take);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::tag
