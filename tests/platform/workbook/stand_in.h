// Calls on the spreadsheet stand-in written as chains, the text of the error
// a call raises, and a fresh folder for the files a test makes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/locale/cp1251_literal.h"
#include "platform/workbook/dispatch.h"
#include "tests/support/temp_folder.h"

namespace wbtest {

using namespace platform::literals;
using platform::CallKind;
using platform::Variant;
using platform::VarKind;

inline Variant S(const std::string& s) { return Variant::FromString(s); }
inline Variant I(int32_t v) { return Variant::FromInt(v, VarKind::Int32); }
inline Variant B(bool v) { return Variant::FromBool(v); }
inline Variant D(double v) { return Variant::FromDouble(v); }

// Code page 1251 texts used across the tests.
inline const std::string kBook1{"Книга1"_cp1251};
inline const std::string kSheet{"Лист"_cp1251};
inline const std::string kData{"Данные"_cp1251};

class Ref {
public:
    Ref() = default;
    explicit Ref(Variant v) : v_(std::move(v)) {}
    Ref Get(const std::string& member, std::vector<Variant> args = {}) const {
        return Ref(platform::InvokeOn(v_, member, CallKind::Get, args));
    }
    Ref Call(const std::string& member, std::vector<Variant> args = {}) const {
        return Ref(platform::InvokeOn(v_, member, CallKind::Method, args));
    }
    void Put(const std::string& member, const Variant& value, std::vector<Variant> index = {}) const {
        index.push_back(value);
        platform::InvokeOn(v_, member, CallKind::Put, index);
    }
    const Variant& V() const { return v_; }
    std::string Text() const { return v_.StringValue(); }
    int64_t Int() const { return v_.IntValue(); }

private:
    Variant v_;
};

// The text of the automation error F raises, or "<no error>".
template <class F>
std::string ErrorOf(F f) {
    try {
        f();
    } catch (const platform::AutomationError& e) {
        return e.what();
    }
    return "<no error>";
}

inline Ref NewApp() { return Ref(Variant::FromObject(platform::CreateAutomationObject("Excel.Application"))); }

using testsupport::TempFolder;

}  // namespace wbtest
