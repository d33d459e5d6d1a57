// The layer connected to the spreadsheet stand-in through a recorder that
// logs every call ("get Range(B5)", "put DisplayAlerts(False)").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "libs/excel/excel_tools.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/workbook/dispatch.h"
#include "platform/workbook/variant_block.h"

namespace layertest {

using namespace platform::literals;
using platform::CallKind;
using platform::Variant;
using platform::VarKind;

inline Variant S(const std::string& s) { return Variant::FromString(s); }
inline Variant I(int32_t v) { return Variant::FromInt(v, VarKind::Int32); }

inline const std::string kBook1{"Книга1"_cp1251};
inline const std::string kBook2{"Книга2"_cp1251};
inline std::string Sheet(int n) { return std::string("Лист"_cp1251) + std::to_string(n); }  // ЛистN

using Log = std::vector<std::string>;

// Forwards every member access to the wrapped object after appending one text line for it to a log
// shared by all recorders of a layer. Object results are wrapped in a new Recorder on the same
// log, so calls made through them are logged too.
class Recorder : public platform::AutomationObject {
public:
    Recorder(std::shared_ptr<platform::AutomationObject> inner, std::shared_ptr<Log> log)
        : inner_(std::move(inner)), log_(std::move(log)) {}
    Variant Dispatch(std::string_view member, CallKind kind, std::span<const Variant> args) override {
        // The line is the kind word, the member name and, only when there are arguments, their
        // texts joined by commas in parentheses: a get of Range with "B5" gives "get Range(B5)".
        std::string line = kind == CallKind::Get ? "get " : kind == CallKind::Put ? "put " : "call ";
        line += member;
        if (!args.empty()) {
            line += '(';
            for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + args[i].ToText();
            line += ')';
        }
        log_->push_back(line);
        Variant r = inner_->Dispatch(member, kind, args);
        // Only a non-null object that is not a variant block is wrapped; blocks, null objects and
        // every other kind are returned as the inner object gave them.
        if (r.Kind() == VarKind::Object && r.ObjectValue() && !platform::VariantBlock::Of(r))
            return Variant::FromObject(std::make_shared<Recorder>(r.ObjectValue(), log_));
        return r;
    }

private:
    std::shared_ptr<platform::AutomationObject> inner_;
    std::shared_ptr<Log> log_;
};

struct Layer {
    std::shared_ptr<Log> log = std::make_shared<Log>();
    // The connector captures the layer's log pointer, so the application object and everything
    // reached from it record into the same log.
    TExcelTools tools{[log = log] {
        return std::make_shared<Recorder>(platform::CreateAutomationObject("Excel.Application"), log);
    }};
    // Connecting in the constructor means any calls the connection makes are already in the log
    // when a test first calls Calls.
    Layer() { tools.Connect(); }

    // The calls logged since the last look.
    Log Calls() {
        // Swapping moves the lines out and leaves the shared log empty, so each call returns only
        // the calls since the previous one.
        Log out;
        out.swap(*log);
        return out;
    }
    // Narrow to a book and a sheet.
    TExcelTools& At(const std::string& book, const std::string& sheet) {
        return tools.Narrow(S(book)).Narrow(S(sheet));
    }
};

template <class F>
std::string ErrorOf(F f) {
    // Only automation errors are caught and turned into their message; any other exception leaves
    // the call.
    try {
        f();
    } catch (const platform::AutomationError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace layertest
