// Small stand-ins for the built-in value types, enough to exercise the
// protocol, the tables and the literals: storage, text, numbers, and a few
// operators. They follow the rules a real type follows (slots act on
// Current, other values are reached through their wrappers).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/values/engine_startup.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "platform/locale/number_text.h"

namespace standin {

// Values with storage alive, across all stand-in types.
inline int& LiveStorage() {
    static int live = 0;
    return live;
}

template <class T>
T& Cell(_VAR_* v) {
    return *static_cast<T*>(v->Data);
}

// Storage of one T per value, counted.
template <class T>
class Stored : public _Type_ {
public:
    void* NewData() override {
        ++LiveStorage();
        return new T();
    }
    void FreeData(void*& Data) override {
        if (Data) --LiveStorage();
        delete static_cast<T*>(Data);
        Data = nullptr;
    }
    void CopyData(void* Source, void*& Destination) override {
        *static_cast<T*>(Destination) = *static_cast<T*>(Source);
    }

protected:
    T& Self() { return Cell<T>(Current); }
};

class Int : public Stored<int64_t> {
public:
    std::string GetTypeName() override { return "Int"; }
    const char* DumpTag() const override { return "Int"; }
    std::string AsStr() override { return std::to_string(Self()); }
    void SetStr(const std::string& Text) override {
        try {
            Self() = std::stoll(Text);
        } catch (...) {
            Self() = 0;
        }
    }
    bool AsBool() override { return Self() != 0; }
    int64_t AsInt() override { return Self(); }
    double AsFloat() override { return static_cast<double>(Self()); }
    void SetInt(int64_t I) override { Self() = I; }
    void SetBool(bool B) override {
        if (!B) Self() = 0;
    }
    bool IsNull() override { return Self() == 0; }
    bool IsEmpty() override { return false; }
    _VAR_* Inc() override {
        ++Self();
        return Current;
    }
    _VAR_* Add(_VAR_* Other) override {
        _VAR_* x = Current;
        const int64_t n = Other->AsInt();
        Cell<int64_t>(x) += n;
        return x;
    }
    bool IsEqual(_VAR_* Other) override { return Self() == Other->AsInt(); }
    platform::Variant AsVariant() override { return platform::Variant::FromInt(Self()); }
};

class Float : public Stored<double> {
public:
    std::string GetTypeName() override { return "Float"; }
    const char* DumpTag() const override { return "Flt"; }
    std::string AsStr() override { return platform::FloatToText(Self()); }
    void SetStr(const std::string& Text) override {
        std::string t = Text;
        if (auto dot = t.find('.'); dot != std::string::npos) t[dot] = ',';
        Self() = platform::TextToFloat(t).value_or(0);
    }
    void SetFloat(double X) override { Self() = X; }
    double AsFloat() override { return Self(); }
};

class Bool : public Stored<bool> {
public:
    std::string GetTypeName() override { return "Boolean"; }
    const char* DumpTag() const override { return "Bit"; }
    std::string AsStr() override { return Self() ? "True" : "False"; }
    void SetStr(const std::string& Text) override {
        std::string t;
        for (char c : Text) t += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        Self() = !(t.empty() || t == "false" || t == "f" || t == "no" || t == "off" || t == "0");
    }
    void SetBool(bool B) override { Self() = B; }
    bool AsBool() override { return Self(); }
    bool IsNull() override { return false; }
};

class Str : public Stored<std::string> {
public:
    std::string GetTypeName() override { return "String"; }
    const char* DumpTag() const override { return "Str"; }
    std::string AsStr() override { return Self(); }
    void SetStr(const std::string& Text) override { Self() = Text; }
    void SetInt(int64_t I) override { Self() = std::to_string(I); }
    void SetFloat(double X) override { Self() = platform::FloatToText(X); }
    void SetBool(bool B) override {
        if (!B) Self().clear();
    }
    bool AsBool() override { return !Self().empty(); }
    int32_t Size() override { return static_cast<int32_t>(Self().size()); }
    bool IsNull() override { return Self().empty(); }
    bool IsEmpty() override { return Self().empty(); }
    // Appends the other value's text; s += s nests on the same value.
    _VAR_* Add(_VAR_* Other) override {
        _VAR_* x = Current;
        const std::string t = Other->AsStr();
        Cell<std::string>(x) += t;
        return x;
    }
    // Appends "-" and the other value's text, reading Current only after the
    // nested call: shows whether the nested call gave the currency back.
    _VAR_* Sub(_VAR_* Other) override {
        const std::string t = Other->AsStr();
        Self() += "-" + t;
        return Current;
    }
    // Retypes the value to Int: the position of the other text (1-based).
    _VAR_* Mul(_VAR_* Other) override {
        _VAR_* x = Current;
        const std::size_t at = Self().find(Other->AsStr());
        return x->SetIntValue(at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1);
    }
    void ConvertFrom(_Type_* OldType) override {
        const std::string text = OldType->AsStr();
        _Type_::ConvertFrom(OldType);
        SetStr(text);
    }
};

class Function : public Stored<FunctionData> {
public:
    Function() { NamePerValue = true; }
    std::string GetTypeName() override {
        return CallObjectName.empty() ? "System.<" + CallMethodName + ">"
                                      : "Object[" + CallObjectName + "].<" + CallMethodName + ">";
    }
    const char* DumpTag() const override { return "Fnc"; }
    std::string AsStr() override { return Current->TypeName; }
    void SetCallName() override {}
    _VAR_* Call(GrafVarArray* Args) override {
        const FunctionData& f = Self();
        if (_VAR_* owner = f.OwnerValue()) {
            CurrentGuard g(owner);
            return f.Method.Code(f.Method.Data, Args);
        }
        return f.Method.Code(f.Method.Data, Args);
    }
};

class Object : public _Type_ {
public:
    std::string GetTypeName() override { return "Object"; }
    const char* DumpTag() const override { return "Obj"; }
    void SetCallName() override {
        CallObjectName = "Unknown";
        CallMethodName = "__";
    }
};

// An object type with one method, "Twice": a new Int of twice the owner's
// number attribute "n" (or 0).
class Thing : public Object {
public:
    Thing() { AddMethod("Twice", &MethodOf<Thing, &Thing::Twice>); }
    std::string GetTypeName() override { return "Thing"; }
    void SetCallName() override {
        CallObjectName = "Thing";
        CallMethodName = "__";
    }
    _VAR_* Twice(GrafVarArray*) {
        _VAR_* n = FindAttribute("n");
        return NewIntVar(n ? 2 * n->AsInt() : 0);
    }
};

class Variant : public Stored<platform::Variant> {
public:
    std::string GetTypeName() override { return "Variant"; }
    std::string AsStr() override { return Self().ToText(); }
    void SetVariant(const platform::Variant& V) override { Self() = V; }
    platform::Variant AsVariant() override { return Self(); }
};

// A type whose text cannot be produced.
class Broken : public _Type_ {
public:
    std::string GetTypeName() override { return "Broken"; }
    std::string AsStr() override { throw std::runtime_error("no text"); }
    _VAR_* Add(_VAR_*) override { throw std::runtime_error("no sum"); }
};

template <class T>
std::unique_ptr<_Type_> Make() {
    return std::make_unique<T>();
}

inline std::vector<BuiltinTypeFactory> Types() {
    return {
        {BuiltinType::Nil, &Make<_Type_>},       {BuiltinType::Int, &Make<Int>},
        {BuiltinType::Float, &Make<Float>},      {BuiltinType::Bool, &Make<Bool>},
        {BuiltinType::String, &Make<Str>},       {BuiltinType::Function, &Make<Function>},
        {BuiltinType::Object, &Make<Object>},    {BuiltinType::Variant, &Make<Variant>},
    };
}

// Starts the engine with the stand-ins; checks on the way out that every
// operation gave back what it pushed and that no storage was left behind.
class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        LiveStorage() = 0;
        EngineStartup("C:\\bin\\script.exe", Types());
    }
    void TearDown() override {
        EXPECT_TRUE(CurrentStack.empty());
        EngineShutdown();
        EXPECT_EQ(LiveStorage(), 0);
    }
    _Type_* T(BuiltinType k) { return BuiltinTypeObject(k); }
};

}  // namespace standin
