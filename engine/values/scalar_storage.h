// The storage of the scalar types (Int, Float, Bool): one T in a pooled
// block, zero until set. The types' storage slots and their value access
// are these templates with their own T.
#pragma once

#include "engine/values/block_pool.h"
#include "engine/values/var.h"

// The T in a scalar's storage DATA, zero for none.
template <class T>
T ScalarIn(const void* Data) {
    return Data ? *static_cast<const T*>(Data) : T{};
}

// The value's T, storage made (zero) when it has none yet.
template <class T>
T& ScalarOf(_VAR_* v) {
    if (!v->Data) v->Data = NewPooled<T>(T{});
    return *static_cast<T*>(v->Data);
}

template <class T>
void* NewScalarData() {
    return NewPooled<T>(T{});
}

template <class T>
void FreeScalarData(void*& Data) {
    DeletePooled(static_cast<T*>(Data));
    Data = nullptr;
}

// Destination := Source's T (zero when Source is none), made when absent.
template <class T>
void CopyScalarData(void* Source, void*& Destination) {
    const T v = ScalarIn<T>(Source);
    if (Destination)
        *static_cast<T*>(Destination) = v;
    else
        Destination = NewPooled<T>(v);
}
