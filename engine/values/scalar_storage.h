// The storage of the scalar types (Int, Float, Bool): the bits of one T
// kept in the value's Data field itself, zero until set, so that a scalar
// needs no storage of its own. The types' storage slots and their value
// access are these templates with their own T.
#pragma once

#include <cstring>

#include "engine/values/var.h"

// The T kept in a scalar's storage DATA (none is zero).
template <class T>
T ScalarIn(const void* Data) {
    static_assert(sizeof(T) <= sizeof(void*));
    T v;
    std::memcpy(&v, &Data, sizeof v);
    return v;
}

// The value's T, in its Data field.
template <class T>
T& ScalarOf(_VAR_* v);
template <>
inline int64_t& ScalarOf<int64_t>(_VAR_* v) { return v->IntBits; }
template <>
inline double& ScalarOf<double>(_VAR_* v) { return v->FloatBits; }
template <>
inline bool& ScalarOf<bool>(_VAR_* v) { return v->BoolBits; }

template <class T>
void* NewScalarData() {
    return nullptr;
}

template <class T>
void FreeScalarData(void*& Data) {
    Data = nullptr;
}

// Destination := Source's bits.
template <class T>
void CopyScalarData(void* Source, void*& Destination) {
    Destination = Source;
}
