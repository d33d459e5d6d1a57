// Script values and the value-type protocol.
//
// Every script value is one _VAR_: a holder that points to its value type,
// to the type's storage (Data), may have an attribute table, and knows
// whether it is a temporary. What a value does is decided by its type: one
// _Type_ object shared by all values of that type. The type's operations
// (the 60 virtual slots below) take no value argument: each acts on the
// type's Current value, which the _VAR_ wrappers set for the duration of
// the call and restore afterwards through the process-wide CurrentStack.
// The _Type_ class itself is the Nil type; its slot bodies are the defaults.
//
// Ownership
// ---------
// Every value has one owner at every moment: the table or object that
// holds it (an array, an argument list, a scope, an attribute table, a tree
// node, the hold of a method value), or nobody: then it is a temporary,
// and whoever finishes with it calls Release. The temporary flag is private
// and changes only by name: TakeOver (a holder takes a temporary over: the
// flag is cleared, and whoever kept it for release, the machine's
// registers, is told to let go) and GiveBack (the owner hands the value out
// as a temporary again, to be released by whoever gets it). An owner that
// is done with its value frees it with FreeOwned (GiveBack, then Release),
// never with Release alone, which leaves an owned value alone. A keeper of
// temporaries (TempKeeper) learns of every TakeOver and of every value's
// end, so nothing is released twice and nothing is released by nobody.
//
// Adding a value type
// -------------------
// 1. Derive from _Type_ (or from a type derived from it). The constructor
//    runs _Type_'s (which makes the empty method table) and then registers
//    the script methods:   AddMethod("Split", &MethodOf<_String_, &_String_::Split>);
// 2. Override what the type does differently; at least GetTypeName (asked
//    once for the type; a type whose values carry differing names sets
//    NamePerValue in its constructor), and the storage slots NewData /
//    FreeData / CopyData when the value has storage (CopyData runs with no
//    value current: it must use its two arguments only). Slots act on
//    Current; reach other values only through their wrappers
//    (other->AsStr(), other->AsInt(), ...), never through their type's
//    slots, so that the other value is the one made current.
//    A slot that clears or retypes its own value (Clear, SetBoolValue,
//    SetIntValue, Assign, SetAutoTyped) gives the value's currency back
//    early: do not touch Current after that; keep the _VAR_* in a local.
//    ConvertFrom overrides read the old value through the old type first:
//        void ConvertFrom(_Type_* old) override {
//            std::string s = old->AsStr();   // old->Current is the value
//            _Type_::ConvertFrom(old);      // frees old storage, makes ours
//            SetStr(s);                     // Current is the value here
//        }
// 3. Override DumpTag when the type is one of the dump families ("Str",
//    "Flt", "Int", "Bit", "Fnc", "Obj"); derived types inherit it.
// 4. A built-in type of the engine (Int, Float, Bool, String, Function,
//    Object, Array, Variant) adds its factory to the list in
//    engine/values/engine_startup.cpp, in start-up order, and its accessor
//    returns BuiltinTypeObject(BuiltinType::...) cast to the class. The
//    generic constructors (NewStrVar, NewIntVar, ... in literals.h) then
//    work through the type's SetStr / SetInt / SetFloat / SetBool slots.
//    Types of the data libraries make and free their own objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/values/type_name.h"
#include "platform/variant/variant.h"

class _VAR_;
class _Type_;
class GrafVarArray;
class GrafFuncArray;

// ---- method references ----

// A script method: runs on Data (the object that registered it, for a
// type's method the _Type_ object) with the call's argument table and
// returns a value (a new temporary, or a value owned elsewhere).
using MethodCode = _VAR_* (*)(void* Data, GrafVarArray* Args);

struct MethodRef {
    MethodCode Code = nullptr;
    void* Data = nullptr;
};

// Adapts a member function of a type class to MethodCode, for AddMethod.
template <class T, _VAR_* (T::*M)(GrafVarArray*)>
_VAR_* MethodOf(void* Data, GrafVarArray* Args) {
    return (static_cast<T*>(static_cast<_Type_*>(Data))->*M)(Args);
}

// ---- the current-value stack ----

// One saved current value: Type's Current was Saved before Owner was made
// current. Popping an entry puts Saved back into Type's Current.
struct CurrentStackEntry {
    _Type_* Type = nullptr;
    _VAR_* Saved = nullptr;
    _VAR_* Owner = nullptr;
};

// The saved current values of all types together, last saved last.
extern std::vector<CurrentStackEntry> CurrentStack;

// The last change stamp handed out (see _VAR_::Stamp).
extern uint64_t LastChangeStamp;

// Makes a value current of its type for the guard's lifetime. The
// destructor pops exactly what this guard pushed (and anything left above
// it), also when an error passes through, and nothing when the value gave
// its currency back early (Clear on a value with CallPending set). With
// Pending the guard marks the value CallPending, as the slot wrappers do.
// A value made current may be changed: it gets a new change stamp, unless
// the guard is only Reading it (the text slot, which changes nothing).
class CurrentGuard {
public:
    enum Access : uint8_t { Changing, Reading };
    inline explicit CurrentGuard(_VAR_* v, bool Pending = false, Access Use = Changing);
    inline ~CurrentGuard();
    CurrentGuard(const CurrentGuard&) = delete;
    CurrentGuard& operator=(const CurrentGuard&) = delete;

private:
    _VAR_* v_;
    std::size_t mark_;
    bool pending_;
    bool prevPending_ = false;
};

// ---- built-in type objects ----

enum class BuiltinType : uint8_t { Nil, Int, Float, Bool, String, Function, Object, Array, Variant };
inline constexpr std::size_t kBuiltinTypeCount = 9;

// The object of a built-in type; none before start-up made it.
_Type_* BuiltinTypeObject(BuiltinType Kind);
// The same, raising std::logic_error when the type has not been made.
_Type_* RequireBuiltinType(BuiltinType Kind);
// Installed by the start-up (and by tests that bring stand-in types).
void SetBuiltinTypeObject(BuiltinType Kind, _Type_* Type);

// ---- the value holder ----

// Keeps temporaries in order to release them later (the machine's
// registers). A kept value that is taken over or destroyed meanwhile tells
// its keeper, which then forgets it.
class TempKeeper {
public:
    // The value kept under SLOT is no longer the keeper's to release.
    virtual void Forget(std::size_t Slot) = 0;

protected:
    ~TempKeeper() = default;
};

// A value is a small holder, one for every element of every array: its
// fields are ordered so that it packs into 40 bytes. Its rarely used parts,
// an attribute table and a life token, are kept aside (in a table keyed by
// the holder's address) and made only when asked for; a holder without
// them pays a bit each.
class _VAR_ final {
public:
    // A value bound to Type (the Nil type when none), storage and type name
    // made with the new value current.
    _VAR_(_Type_* Type, bool IsTemp);
    ~_VAR_();
    _VAR_(const _VAR_&) = delete;
    _VAR_& operator=(const _VAR_&) = delete;

    // Frees a temporary; an owned value is left alone. Never raises.
    void Release();

    // Holders are made and freed at nearly every step of the machine: they
    // come from a pool of blocks of their size (block_pool.h).
    static void* operator new(std::size_t Size);
    static void operator delete(void* P, std::size_t Size) noexcept;

    // ---- the fields, in the order that packs them; the private ones
    // share the words of the public ones ----

    _Type_* ValueType = nullptr;
    // The storage of the value, its type's business. Integers, numbers and
    // booleans keep their bits here instead of pointing to them (none is
    // zero, 0.0 and False), so that they need no storage of their own.
    union {
        void* Data = nullptr;
        int64_t IntBits;
        double FloatBits;
        bool BoolBits;
    };

private:
    TempKeeper* keeper_ = nullptr;

public:
    // Set while the value is current for a slot call: a Clear meanwhile
    // gives its currency back early.
    bool CallPending : 1 = false;
    // Tells the Slice that follows that its range leaves the end out
    // ("..."); the Slice clears it.
    bool ExclusiveRange : 1 = false;

private:
    bool temp_ : 1 = false;
    bool hasAttributes_ : 1 = false;
    bool hasLife_ : 1 = false;
    // At a billion changes a second, 56 bits of stamps last over two years.
    uint64_t stamp_ : 56 = 0;

public:
    TypeNameText TypeName;

private:
    uint32_t keeperSlot_ = 0;

public:
    // Whether the value is a temporary: owned by nobody, freed by Release.
    bool IsTemp() const { return temp_; }
    // A table or object takes this value over: it is no temporary any more,
    // and a keeper that held it for release forgets it.
    inline void TakeOver();
    // The owner hands this value out as a temporary again: whoever gets it
    // releases it.
    void GiveBack();
    // The owner is done with this value and frees it: GiveBack, then Release.
    void FreeOwned();
    // Keeper K keeps this temporary for release under SLOT. Refused (false)
    // for an owned value and for one that a keeper keeps already.
    inline bool KeepFor(TempKeeper* K, std::size_t Slot);
    // The keeper lets go of the value without releasing it.
    inline void Unkeep();
    TempKeeper* Keeper() const { return keeper_; }

    // A number that moves whenever the value may have changed: whenever it
    // is made current for anything but its text, and when its storage is
    // written directly (MarkChanged). Stamps come from one process-wide
    // count, so no two states of any values share one, also when a freed
    // value's memory is used again. Lets a text made of the value be kept
    // until the value changes.
    uint64_t Stamp() const { return stamp_; }
    // Code that writes a value's storage without its type's slots (the
    // machine's shortcuts for scalars) calls this afterwards.
    void MarkChanged() { stamp_ = ++LastChangeStamp; }

    // A token that expires when this value is destroyed, for holders that
    // keep a pointer to a value they do not own (a method's owner).
    std::weak_ptr<char> LifeToken();
    // Whether a life token has been handed out.
    bool HasLifeToken() const { return hasLife_; }

    // The attribute table, none until one is made. It goes with the value:
    // moved by an Assign from a temporary, copied by one from an owned
    // value and by Clone, ended with the value.
    GrafVarArray* Attributes() const { return hasAttributes_ ? AsideAttributes() : nullptr; }
    // The attribute table, made empty when there is none.
    GrafVarArray& MakeAttributes();
    // Frees the attribute table and its values.
    void DropAttributes();

    // Releases the storage through the type and unbinds it (ValueType none).
    void Clear();
    // This value becomes Src's: moved out of a temporary Src, copied from
    // an owned one (storage through CopyData, attributes copied).
    _VAR_* Assign(_VAR_* Src);
    // Assign, unless Src is none, this value, or shares this value's Data.
    _VAR_* Let(_VAR_* Src);
    // A new temporary holding a copy.
    _VAR_* Clone();
    // Retypes in place through NewType's ConvertFrom.
    _VAR_* ConvertTo(_Type_* NewType);
    _VAR_* SetBoolValue(bool B);
    _VAR_* SetIntValue(int64_t I);
    // Retypes from a text by its look (literals).
    _VAR_* SetAutoTyped(const std::string& Text, bool Words);
    // Runs the value's text through UnescapeString (literals).
    _VAR_* Unescape();

    // Makes the value current of its type; Changing gives it a new stamp.
    inline void PushCurrent(CurrentGuard::Access Use = CurrentGuard::Changing);
    inline void PopCurrent();

    // Slot wrappers: the value is made current, the slot of its type runs.
    _VAR_* Index(_VAR_* Key);
    _VAR_* Slice(_VAR_* From, _VAR_* To);
    void SetIndex(_VAR_* Key, _VAR_* V);
    void SetSlice(_VAR_* From, _VAR_* To, _VAR_* V);
    std::string AsStr();
    void SetStr(const std::string& Text);
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet);
    bool HasMember(const std::string& Name);
    bool AsBool();
    int64_t AsInt();
    double AsFloat();
    platform::Variant AsVariant();
    void SetBool(bool B);
    void SetInt(int64_t I);
    void SetFloat(double X);
    void SetVariant(const platform::Variant& V);
    _VAR_* Inc();
    _VAR_* Dec();
    _VAR_* Neg();
    _VAR_* Not();
    _VAR_* BitNot();
    _VAR_* Add(_VAR_* Other);
    _VAR_* Sub(_VAR_* Other);
    _VAR_* Mul(_VAR_* Other);
    _VAR_* Divide(_VAR_* Other);
    _VAR_* IntDiv(_VAR_* Other);
    _VAR_* Mod(_VAR_* Other);
    _VAR_* Shl(_VAR_* Other);
    _VAR_* Shr(_VAR_* Other);
    _VAR_* LogAnd(_VAR_* Other);
    _VAR_* LogOr(_VAR_* Other);
    _VAR_* LogXor(_VAR_* Other);
    _VAR_* BitAnd(_VAR_* Other);
    _VAR_* BitOr(_VAR_* Other);
    _VAR_* BitXor(_VAR_* Other);
    bool IsEqual(_VAR_* Other);
    bool IsNotEqual(_VAR_* Other);
    bool IsGreater(_VAR_* Other);
    bool IsGreaterEq(_VAR_* Other);
    bool IsLess(_VAR_* Other);
    bool IsLessEq(_VAR_* Other);
    _VAR_* Position();
    void SetPosition(_VAR_* V);
    _VAR_* Element();
    bool Eof();  // the EOF slot ("EOF" itself is a C library macro)
    void First();
    void Next();
    void Prev();
    void Last();

private:
    template <class F>
    decltype(auto) Dispatch(F&& f, CurrentGuard::Access Use = CurrentGuard::Changing);
    // Assign, moving Src's storage out when MOVE, copying it otherwise.
    _VAR_* AssignFrom(_VAR_* Src, bool Move);
    // The attribute table kept aside; only when hasAttributes_.
    GrafVarArray* AsideAttributes() const;
    // Takes the attribute table out of the side table (none when there is none).
    std::unique_ptr<GrafVarArray> TakeAttributes();
    // The attribute table becomes TABLE (none: no table); the old one is freed.
    void AdoptAttributes(std::unique_ptr<GrafVarArray> Table);
};

// Keeps a temporary for the scope and releases it at the end, unless a
// table or object takes it over meanwhile (then it is theirs). An owned
// value, or a temporary that another keeper keeps, is only pointed to.
class VarPtr final : public TempKeeper {
public:
    VarPtr() = default;
    VarPtr(std::nullptr_t) {}
    explicit VarPtr(_VAR_* v) { Keep(v); }
    VarPtr(VarPtr&& o) noexcept { Keep(o.release()); }
    VarPtr& operator=(VarPtr&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    VarPtr& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~VarPtr() { reset(); }

    _VAR_* get() const noexcept { return p_; }
    _VAR_* operator->() const noexcept { return p_; }
    _VAR_& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // Hands the value out, no longer kept here.
    _VAR_* release() noexcept {
        _VAR_* v = p_;
        if (kept_) v->Unkeep();
        p_ = nullptr;
        kept_ = false;
        return v;
    }
    // Releases the value kept so far and keeps V.
    void reset(_VAR_* v = nullptr) noexcept {
        _VAR_* old = p_;
        const bool mine = kept_;
        if (mine) old->Unkeep();
        p_ = nullptr;
        kept_ = false;
        if (mine && old != v) old->Release();
        Keep(v);
    }

    void Forget(std::size_t) override { kept_ = false; }

private:
    void Keep(_VAR_* v) noexcept {
        p_ = v;
        kept_ = v && v->KeepFor(this, 0);
    }

    _VAR_* p_ = nullptr;
    bool kept_ = false;
};

inline bool operator==(const VarPtr& p, std::nullptr_t) { return !p; }

// True when V is absent or bound to the Nil type itself.
bool IsNilValue(const _VAR_* V);

// ---- the value type ----

class _Type_ {
public:
    // The virtual constructor of the protocol: no current value, an empty
    // method table.
    _Type_();
    virtual ~_Type_();
    _Type_(const _Type_&) = delete;
    _Type_& operator=(const _Type_&) = delete;

    std::unique_ptr<GrafFuncArray> Methods;
    _VAR_* Current = nullptr;
    // Set by the types that keep their values' bits in Data itself: two
    // such values never share storage, whatever their bits. Their slots
    // make that word zero, free it by zeroing and copy it; the holder does
    // the same itself, without calling them or making the value current.
    bool DataIsBits = false;
    // Set by the types whose values carry differing names (a function
    // value's name tells its method): GetTypeName is then asked for every
    // value made, otherwise once for the type.
    bool NamePerValue = false;

    // The Nil type object.
    static _Type_* Instance();

    // With the value to initialise current: Data := NewData(), TypeName :=
    // GetTypeName() (the name kept in the type, unless NamePerValue).
    void InitData();
    // What InitData gives a value of a DataIsBits type whose name is kept
    // (zero bits, the kept name), without the slots; false, and V left
    // alone, when the name has not been asked yet or is asked per value.
    bool InitBits(_VAR_* V) const;
    // Registers a script method of this type (data: this type object).
    void AddMethod(const std::string& Name, MethodCode Code);
    // The method reference registered under Name, none when absent; sets
    // the call names and CallTarget (the current value) when present.
    MethodRef* GetMethod(const std::string& Name);
    // A new call record {this type's Call slot, this type object}.
    std::unique_ptr<MethodRef> MakeCallRecord();

    // The three-letter tag of the dump text: "Nil" here.
    virtual const char* DumpTag() const;

    // The 60 operations, in slot order. Defaults make up the Nil value.
    virtual _VAR_* Index(_VAR_* Key);                              // 0
    virtual _VAR_* Slice(_VAR_* From, _VAR_* To);                  // 1
    virtual void SetIndex(_VAR_* Key, _VAR_* V);                   // 2
    virtual void SetSlice(_VAR_* From, _VAR_* To, _VAR_* V);       // 3
    virtual std::string AsStr();                                   // 4
    virtual void SetStr(const std::string& Text);                  // 5
    virtual void* NewData();                                       // 6
    virtual std::string GetTypeName();                             // 7
    virtual void FreeData(void*& Data);                            // 8
    virtual _VAR_* Call(GrafVarArray* Args);                       // 9
    virtual void SetCallName();                                    // 10
    // slot 11 is the constructor
    virtual bool IsNull();                                         // 12
    virtual bool IsEmpty();                                        // 13
    virtual void CopyData(void* Source, void*& Destination);       // 14
    virtual void ConvertFrom(_Type_* OldType);                     // 15
    virtual _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet);  // 16
    virtual bool HasMember(const std::string& Name);               // 17
    virtual int32_t Size();                                        // 18
    virtual bool AsBool();                                         // 19
    virtual int64_t AsInt();                                       // 20
    virtual double AsFloat();                                      // 21
    virtual platform::Variant AsVariant();                         // 22
    virtual void SetBool(bool B);                                  // 23
    virtual void SetInt(int64_t I);                                // 24
    virtual void SetFloat(double X);                               // 25
    virtual void SetVariant(const platform::Variant& V);           // 26
    virtual _VAR_* Inc();                                          // 27
    virtual _VAR_* Dec();                                          // 28
    virtual _VAR_* Neg();                                          // 29
    virtual _VAR_* Not();                                          // 30
    virtual _VAR_* BitNot();                                       // 31
    virtual _VAR_* Add(_VAR_* Other);                              // 32
    virtual _VAR_* Sub(_VAR_* Other);                              // 33
    virtual _VAR_* Mul(_VAR_* Other);                              // 34
    virtual _VAR_* Divide(_VAR_* Other);                           // 35
    virtual _VAR_* IntDiv(_VAR_* Other);                           // 36
    virtual _VAR_* Mod(_VAR_* Other);                              // 37
    virtual _VAR_* Shl(_VAR_* Other);                              // 38
    virtual _VAR_* Shr(_VAR_* Other);                              // 39
    virtual _VAR_* LogAnd(_VAR_* Other);                           // 40
    virtual _VAR_* LogOr(_VAR_* Other);                            // 41
    virtual _VAR_* LogXor(_VAR_* Other);                           // 42
    virtual _VAR_* BitAnd(_VAR_* Other);                           // 43
    virtual _VAR_* BitOr(_VAR_* Other);                            // 44
    virtual _VAR_* BitXor(_VAR_* Other);                           // 45
    virtual bool IsEqual(_VAR_* Other);                            // 46
    virtual bool IsNotEqual(_VAR_* Other);                         // 47
    virtual bool IsGreater(_VAR_* Other);                          // 48
    virtual bool IsGreaterEq(_VAR_* Other);                        // 49
    virtual bool IsLess(_VAR_* Other);                             // 50
    virtual bool IsLessEq(_VAR_* Other);                           // 51
    virtual _VAR_* Position();                                     // 52
    virtual void SetPosition(_VAR_* V);                            // 53
    virtual _VAR_* Element();                                      // 54
    virtual bool Eof();                                            // 55
    virtual void First();                                          // 56
    virtual void Next();                                           // 57
    virtual void Prev();                                           // 58
    virtual void Last();                                           // 59

protected:
    // Attribute Name of the current value := a copy of V (the table made
    // on demand; a replaced attribute is freed).
    void SetAttribute(const std::string& Name, _VAR_* V);
    // The current value's attribute Name itself, none when absent.
    _VAR_* FindAttribute(const std::string& Name);

private:
    // The name of the type's values, asked on the first value made.
    TypeNameText keptName_;
    bool nameKept_ = false;
};

// ---- the current-value stack, inline: every slot call goes through it ----

inline void _VAR_::PushCurrent(CurrentGuard::Access Use) {
    if (Use == CurrentGuard::Changing) MarkChanged();
    CurrentStack.push_back({ValueType, ValueType ? ValueType->Current : nullptr, this});
    if (ValueType) ValueType->Current = this;
}

inline void _VAR_::PopCurrent() {
    if (CurrentStack.empty()) return;
    const CurrentStackEntry e = CurrentStack.back();
    CurrentStack.pop_back();
    if (e.Type) e.Type->Current = e.Saved;
}

inline CurrentGuard::CurrentGuard(_VAR_* v, bool Pending, Access Use)
    : v_(v), mark_(CurrentStack.size()), pending_(Pending) {
    if (pending_) {
        prevPending_ = v_->CallPending;
        v_->CallPending = true;
    }
    v_->PushCurrent(Use);
}

inline CurrentGuard::~CurrentGuard() {
    // An early give-back (Clear) has already removed this guard's entry.
    while (CurrentStack.size() > mark_) v_->PopCurrent();
    if (pending_) v_->CallPending = prevPending_;
}

// ---- ownership, inline: the registers keep and let go at every step ----

inline void _VAR_::TakeOver() {
    temp_ = false;
    Unkeep();
}

inline bool _VAR_::KeepFor(TempKeeper* K, std::size_t Slot) {
    if (!temp_ || keeper_ || Slot > UINT32_MAX) return false;
    keeper_ = K;
    keeperSlot_ = static_cast<uint32_t>(Slot);
    return true;
}

inline void _VAR_::Unkeep() {
    if (!keeper_) return;
    TempKeeper* k = keeper_;
    keeper_ = nullptr;
    k->Forget(keeperSlot_);
}
