// The register file of one level of the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/values/name_tables.h"

namespace vm {

// The temporaries that the registers of one level will release, the last
// kept first. A value is kept once however many registers hold it; one
// that a table or object takes over meanwhile (an array that adopts its
// operand, a method value that holds its owner) or that ends elsewhere is
// forgotten, so the clean-up never releases it again. Keeping, forgetting
// and releasing each cost constant time.
class TempList final : public TempKeeper {
public:
    TempList() = default;
    TempList(const TempList&) = delete;
    TempList& operator=(const TempList&) = delete;
    ~TempList() { ReleaseAll(); }

    // Keeps V for release when it is a temporary that no keeper has yet.
    void Keep(_VAR_* v) {
        if (!v || !v->KeepFor(this, count_)) return;
        if (count_ < kInline)
            inline_[count_] = v;
        else
            more_.push_back(v);
        ++count_;
    }
    void Forget(std::size_t Slot) override {
        At(Slot) = nullptr;
        // The last inline slot is free again at once.
        if (Slot + 1 == count_ && count_ <= kInline) --count_;
    }
    // Releases every value still kept; errors while releasing are ignored.
    void ReleaseAll() {
        if (count_ != 0) ReleaseKept();
    }

private:
    // A level keeps a few temporaries at a time: those need no allocation.
    static constexpr std::size_t kInline = 8;
    _VAR_*& At(std::size_t slot) { return slot < kInline ? inline_[slot] : more_[slot - kInline]; }
    void ReleaseKept();

    _VAR_* inline_[kInline] = {};
    std::vector<_VAR_*> more_;
    std::size_t count_ = 0;
};

// What the statement's store at its end goes into: ResZ itself (a
// variable, or a call's result), the member resP of the object in ResA, or
// an element or a range of ResA (its key in R3, a range's end in R4).
enum class StoreTarget : uint8_t { Variable, Member, Element };

// Registers hold plain references. A value that is a temporary when it
// enters a register is kept in Temps and released when the registers are
// cleaned. Values that were owned when they entered are never touched
// again: their table may free them while the statement runs (x = x[1]).
// Par slots own their values until a call takes them over.
struct Buf {
    _VAR_* ResA = nullptr;
    _VAR_* ResZ = nullptr;
    _VAR_* R1 = nullptr;
    _VAR_* R2 = nullptr;
    _VAR_* R3 = nullptr;
    _VAR_* R4 = nullptr;
    bool StrZ = false;
    bool Str1 = false;
    bool Str2 = false;
    std::string resP;
    vv_ar Par;
    uint16_t AssignOp = 0;
    uint16_t BinOp = 0;
    uint16_t RangeKind = 0;
    uint8_t Sel = 0;
    bool NoOp = true;
    StoreTarget Target = StoreTarget::Variable;
    TempList Temps;
    _VAR_* Result = nullptr;  // the level's result value
    // The owned value that the level's result is to be a copy of (the
    // postponed statement-result copy of machine.h), and whether it is an
    // entry of the run's Local table. Cleaning the registers keeps them.
    _VAR_* Pending = nullptr;
    bool PendingIsLocal = false;
    // The entry of the Local or the Global table that the statement's
    // variable instruction put into ResZ last, and whether it is the Local
    // table's; none after cleaning.
    _VAR_* Variable = nullptr;
    bool VariableIsLocal = false;

    _VAR_*& Reg(uint8_t sel) { return sel == 0 ? ResZ : sel == 1 ? R1 : R2; }
    bool& Str(uint8_t sel) { return sel == 0 ? StrZ : sel == 1 ? Str1 : Str2; }
    _VAR_*& Cur() { return Reg(Sel); }

    void Own(_VAR_* v) { Temps.Keep(v); }
    // Whether V is a temporary of this level that no register but its own
    // (and OTHER's, the other operand) holds, and that nothing looks at
    // through a life token: an operator may use it up, and it may go as
    // soon as the operator is done with it.
    bool Spare(const _VAR_* v, const _VAR_* other) const {
        return v && v != other && v->IsTemp() && v->Keeper() == &Temps && !v->HasLifeToken() && v != ResA &&
               v != ResZ && v != R3 && v != R4 && v != Result && v != Pending && v != Variable;
    }
    void Set(_VAR_*& r, _VAR_* v) {
        r = v;
        Own(v);
    }
    // The current register takes V, which is not a string literal.
    void SetCur(_VAR_* v) {
        Set(Cur(), v);
        Str(Sel) = false;
    }

    // An element or a range of ResZ is the store's target: no member name,
    // no earlier selection; a workbook in ResZ takes the last Excel sheet.
    void TargetElement();

    // Releases the arguments being collected.
    void ReleasePar() {
        if (!Par.empty()) ReleaseArguments();
    }
    void ReleaseArguments();
    // Releases the arguments and the temporaries; every register empty.
    void Clean();

    ~Buf() { Clean(); }
};

}  // namespace vm
