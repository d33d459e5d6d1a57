/*
 * Keeps each value as a heap-allocated platform Variant behind the value's Data pointer. NewData
 * makes a Null one, CopyData copies into an existing or new one, and FreeData resets and deletes
 * it. The setters and AsVariant reach the stored variant through Self, which assumes Current->Data
 * is set; only AsStr checks it first.
 */
#include "engine/values/variant_type.h"

#include "engine/values/name_tables.h"

using platform::Variant;

_Variant_* _Variant_::Instance() {
    return static_cast<_Variant_*>(BuiltinTypeObject(BuiltinType::Variant));
}

std::string _Variant_::GetTypeName() { return "Variant"; }

void _Variant_::SetCallName() {
    CallObjectName.clear();
    CallMethodName = "Variant";
}

void* _Variant_::NewData() { return new Variant(Variant::Null()); }

void _Variant_::FreeData(void*& Data) {
    if (auto* v = static_cast<Variant*>(Data)) {
        *v = Variant::Null();
        delete v;
    }
    Data = nullptr;
}

void _Variant_::CopyData(void* Source, void*& Destination) {
    // A null Source copies as Null, and an existing Destination is overwritten in place rather
    // than reallocated.
    const Variant value = Source ? *static_cast<const Variant*>(Source) : Variant::Null();
    if (!Destination)
        Destination = new Variant(value);
    else
        *static_cast<Variant*>(Destination) = value;
}

void _Variant_::ConvertFrom(_Type_* OldType) {
    // The value is read before the base conversion runs, then stored into the data that conversion
    // leaves.
    Variant v = OldType->AsVariant();  // OldType's Current is the value
    _Type_::ConvertFrom(OldType);
    Self() = std::move(v);
}

platform::Variant& _Variant_::Self() { return *static_cast<Variant*>(Current->Data); }

// Never raises: the variant's text is the empty text when it cannot be made.
std::string _Variant_::AsStr() { return Current->Data ? Self().ToText() : std::string(); }

platform::Variant _Variant_::AsVariant() { return Self(); }
void _Variant_::SetStr(const std::string& Text) { Self() = Variant::FromString(Text); }
void _Variant_::SetInt(int64_t I) { Self() = Variant::FromInt(I); }
void _Variant_::SetFloat(double X) { Self() = Variant::FromDouble(X); }
void _Variant_::SetBool(bool B) { Self() = Variant::FromBool(B); }
void _Variant_::SetVariant(const platform::Variant& V) { Self() = V; }
