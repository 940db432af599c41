// Method bodies shared by the copies of a method until one is used.
//
// Making an object from a prototype copies each of its methods, and each
// copy had a deep copy of the body, bound to the new object and the copy's
// frame: most of an object's bytes, for methods most objects never run. A
// copy now holds a lazy body (datatypes/function.h) naming one template: a
// deep copy of the prototype method's body, taken once and shared by every
// copy made while that body stays as it was. The copy's own body is made
// from the template, copied and bound exactly as making the object did, the
// first time anything asks for it (function::body_of: its first call, body-of,
// mold, save, ...). What that body is does not depend on when it is made:
// the template equals the prototype's body as it was when the object was
// made, and the binding walk binds only the object's words it had then.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace zuv::method_body {

// The lazy cell of a copy of the method whose body is body (a block cell, or
// a lazy cell, whose template it shares), for the object context octx, or
// false when the copy must have its body now (the object has too many
// words). words at 0 or more binds only octx's first words when the body is
// made. May allocate; body is read first.
bool lazy_cell(const cell_t* body, node_t octx, int32_t words, cell_t* out);

// A lazy cell whose body is library code: its own body is marked so.
constexpr uint32_t LAZY_LIBRARY = 1u << 8;

// The lazy cell of a function func makes per call from a body of library
// code bound to a new object each call (`func spec bind [..] object` in a
// helper), or false when the function must copy its body now. The template
// is the body as an earlier call left it; it stands for this call's body
// only when, bound to the object as own() binds it, it holds the body's
// cells one for one. May allocate; body is read first.
bool lazy_made_cell(const cell_t* body, cell_t* out);

// Gives fn (a function with a lazy body) its own body.
void own(const cell_t* fn);

// Forgets every template: a new memory manager's nodes name other series.
void forget();

}  // namespace zuv::method_body
