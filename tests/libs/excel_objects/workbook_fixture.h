// Script texts run against the spreadsheet stand-in, with a fresh
// application for each test, and an application whose calls to chosen
// members fail (a locked file, a program that refuses a new book).
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libs/excel/excel_tools.h"
#include "platform/locale/cp1251_literal.h"
#include "platform/workbook/dispatch.h"
#include "tests/libs/data_libraries/data_script_fixture.h"

namespace exceltest {

using namespace platform::literals;

// Code page 1251 texts.
inline const std::string kSheet1{"Лист1"_cp1251};
inline const std::string kSheet2{"Лист2"_cp1251};
inline const std::string kSheet3{"Лист3"_cp1251};

// Forwards every call, except those to the members in REFUSED, which fail
// as a refusing application's calls do; the calls made are logged.
class Refusing : public platform::AutomationObject {
public:
    Refusing(std::shared_ptr<platform::AutomationObject> inner, std::shared_ptr<std::set<std::string>> refused,
             std::shared_ptr<std::vector<std::string>> log)
        : inner_(std::move(inner)), refused_(std::move(refused)), log_(std::move(log)) {}
    platform::Variant Dispatch(std::string_view name, platform::CallKind kind,
                               std::span<const platform::Variant> args) override {
        const std::string member(name);
        log_->push_back(member);
        if (refused_->count(member)) throw platform::AutomationError("refused: " + member);
        platform::Variant r = inner_->Dispatch(member, kind, args);
        if (r.Kind() == platform::VarKind::Object && r.ObjectValue() &&
            !std::dynamic_pointer_cast<Refusing>(r.ObjectValue()))
            return platform::Variant::FromObject(std::make_shared<Refusing>(r.ObjectValue(), refused_, log_));
        return r;
    }

private:
    std::shared_ptr<platform::AutomationObject> inner_;
    std::shared_ptr<std::set<std::string>> refused_;
    std::shared_ptr<std::vector<std::string>> log_;
};

class WorkbookScripts : public DataScriptFixture {
protected:
    void TearDown() override {
        DataScriptFixture::TearDown();
        ExcelTools().SetConnector([] { return platform::CreateAutomationObject("Excel.Application"); });
    }

    // The application from now on refuses the calls to the members in
    // REFUSED (changed as the test goes on); the calls are logged.
    void UseRefusingApplication() {
        ExcelTools().SetConnector([refused = refused_, log = log_] {
            return std::make_shared<Refusing>(platform::CreateAutomationObject("Excel.Application"), refused, log);
        });
    }

    // The Output lines of TEXT without the creator's notices.
    std::string Body(const std::string& text) {
        std::string out;
        for (const std::string& l : SplitLines(Run(text)))
            if (l.rfind("Creating Excel: ", 0) != 0 && l.rfind("Opening Excel: ", 0) != 0) out += l + "\n";
        return out;
    }
    static std::vector<std::string> SplitLines(const std::string& text) {
        std::vector<std::string> lines;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // A path in the test's folder, as a script literal.
    std::string Q(const std::string& name) const { return "'" + In(name) + "'"; }
    // The same path as the creator's notices show it.
    std::string Shown(const std::string& name) const {
        std::string p = In(name);
        std::replace(p.begin(), p.end(), '/', '\\');
        return p;
    }

    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteAll(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::shared_ptr<std::set<std::string>> refused_ = std::make_shared<std::set<std::string>>();
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace exceltest
