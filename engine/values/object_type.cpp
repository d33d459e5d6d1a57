/*
 * Gives Object values the tag "Obj", the type name "Object", their type name as text, null only
 * when nothing is wrapped, never empty, and an unknown call object.
 */
#include "engine/values/object_type.h"

#include "engine/values/name_tables.h"

const char* _Object_::DumpTag() const { return "Obj"; }

std::string _Object_::GetTypeName() { return "Object"; }

std::string _Object_::AsStr() { return Current->TypeName; }

void _Object_::SetCallName() {
    CallObjectName = "Unknown";
    CallMethodName = "__";
}

bool _Object_::IsNull() { return Current->Data == nullptr; }

bool _Object_::IsEmpty() { return false; }

// Reference semantics: the copy wraps the same thing.
void _Object_::CopyData(void* Source, void*& Destination) { Destination = Source; }
