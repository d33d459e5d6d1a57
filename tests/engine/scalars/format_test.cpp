// Calling a text formats it; Split cuts it into an array; array operands
// meet the scalar operators through their conversions.
#include "scalars_fixture.h"
#include "engine/errors/script_error.h"
#include "engine/values/array_type.h"

namespace scalars {
namespace {

class Format : public ScalarTest {
protected:
    void TearDown() override {
        EmbeddedCodeHook = nullptr;
        ScalarTest::TearDown();
    }

    // Calls the text Pattern with Args through the call path.
    static VarPtr CallText(const std::string& Pattern, const std::vector<Val>& Args) {
        VarPtr text(NewStrVar(Pattern));
        vv_ar values;
        for (const Val& a : Args) values.push_back(Make(a));
        auto args = VarsToArgList(values, static_cast<int32_t>(values.size()) - 1, false, false);
        auto record = GetCallTarget(text.get());
        return VarPtr(record->Code(record->Data, args.get()));
    }

    void ExpectHooksRestored(const std::string& Row) {
        EXPECT_FALSE(FormatHook) << Row;
        EXPECT_EQ(FormatArgs, nullptr) << Row;
        ExpectRestored(Row);
    }
};

TEST_F(Format, Directives) {
    const struct {
        const char* pattern;
        std::vector<Val> args;
        std::string text;
    } rows[] = {
        {"%s-%s", {S("a"), S("b")}, "a-b"},
        {"%2:s %1:s", {S("a"), S("b")}, "b a"},
        {"%2:s %s", {S("a"), S("b"), S("c")}, "b c"},  // the count goes on from 2
        {"%0:b", {S("a")}, "False"},
        {"%3:s", {S("a")}, "Null"},
        {"%i and %s", {I(5)}, "5 and Null"},
        {"%b %b %b", {I(1), S(""), F(0.5)}, "True False True"},
        {"[%5s]", {S("ab")}, "[   ab]"},
        {"[%-5s]", {S("ab")}, "[ab   ]"},
        {"[%1s]", {S("abc")}, "[abc]"},  // padding never cuts
        {"%.2f", {F(2.345)}, "2.35"},
        {"[%8.3f]", {F(3.14159)}, "[   3.142]"},
        {"%.0f", {F(2.7)}, "2"},
        {"%f", {I(5)}, "5"},
        {"%.2f", {S("1,5")}, "1.50"},
        {"%.1f", {F(-0.25)}, "-0.3"},
        {"50\\% of %s", {S("x")}, "50% of x"},
        {"'%s'", {S("q")}, "q"},  // the text is a literal again: outer quotes go
        {"a\\tb", {}, "a\tb"},
        {"%s", {}, "Null"},
    };
    for (const auto& row : rows) {
        {
            VarPtr r = CallText(row.pattern, row.args);
            EXPECT_EQ(Described(r.get()), "String:" + row.text) << row.pattern;
            EXPECT_EQ(CallMethodName, "String.Format");
        }
        ExpectHooksRestored(row.pattern);
    }
}

// A fixed-point directive that cannot be written raises a clear error;
// the hook and the argument table are restored on that path too.
TEST_F(Format, ImpossibleFixedPointRaises) {
    const struct {
        const char* pattern;
        Val arg;
    } rows[] = {
        {"%.17f", F(1.5)},
        {"%.2f", F(1e20)},
        {"%.2f", F(-1e300)},
    };
    for (const auto& row : rows) {
        EXPECT_THROW(CallText(row.pattern, {row.arg}), ScriptError) << row.pattern;
        ExpectHooksRestored(row.pattern);
    }
    VarPtr fine = CallText("%.16f", {F(0.5)});
    EXPECT_EQ(fine->AsStr(), "0.5000000000000000");
}

// A Format inside embedded code inside a Format sees its own arguments;
// an error from the embedded code passes on with the outer state restored.
TEST_F(Format, NestedCallsAndErrors) {
    EmbeddedCodeHook = [](const std::string& Type, const std::string& Code) -> std::string {
        EXPECT_EQ(Type, "String");
        if (Code == "fail") RaiseScriptError("embedded code failed");
        VarPtr inner = CallText("<%s>", {S(Code)});
        return inner->AsStr();
    };
    {
        VarPtr r = CallText("%s #{z} %s", {S("a"), S("b")});
        EXPECT_EQ(Described(r.get()), "String:a <z> b");
    }
    ExpectHooksRestored("nested");
    try {
        CallText("%s #{fail} %s", {S("a"), S("b")});
        ADD_FAILURE() << "the error did not pass";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.Message(), "embedded code failed");
    }
    ExpectHooksRestored("error in embedded code");
}

// The result is a copy of the called text: attributes travel with it, the
// text itself does not change.
TEST_F(Format, ResultIsANewValue) {
    VarPtr text(NewStrVar("%s!"));
    VarPtr one(NewIntVar(1));
    VarPtr(text->Member("tag", one.get(), true));
    GrafVarArray args;
    args.Add("0", NewStrVar("hi"));
    auto record = GetCallTarget(text.get());
    VarPtr r(record->Code(record->Data, &args));
    EXPECT_NE(r.get(), text.get());
    EXPECT_EQ(r->AsStr(), "hi!");
    EXPECT_EQ(text->AsStr(), "%s!");
    EXPECT_EQ(Described(r->Member("tag", nullptr, false)), "Int:1");
}

// ---- Split ----

// The elements of an array as "key=text" pairs.
std::string Elements(_VAR_* Array) {
    std::string out;
    auto* list = static_cast<GrafVarArray*>(Array->Data);
    const TGraf* n = list->Head;
    for (int32_t left = list->Count; left > 0; --left, n = n->Next)
        out += n->Name.str() + "=" + static_cast<_VAR_*>(n->Value)->AsStr() + ";";
    return out;
}

TEST_F(Format, Split) {
    const struct {
        const char* text;
        std::vector<Val> args;
        const char* elements;
    } rows[] = {
        {"a,b,", {S(",")}, "0=a;1=b;2=;"},
        {"abc", {}, "0=abc;"},
        {"abc", {S("")}, "0=abc;"},
        {"x--y", {S("--")}, "0=x;1=y;"},
        {"1a2", {I(1)}, "0=;1=a2;"},  // the separator is the argument's text
        {"", {S(",")}, "0=;"},
    };
    for (const auto& row : rows) {
        {
            VarPtr text(NewStrVar(row.text));
            VarPtr f(text->Member("Split", nullptr, false));
            EXPECT_EQ(f->TypeName, "System.<Split>");
            vv_ar values;
            for (const Val& a : row.args) values.push_back(Make(a));
            auto args = VarsToArgList(values, static_cast<int32_t>(values.size()) - 1, false, false);
            auto record = GetCallTarget(f.get());
            VarPtr r(record->Code(record->Data, args.get()));
            ASSERT_TRUE(IsArrayValue(r.get())) << row.text;
            EXPECT_EQ(Elements(r.get()), row.elements) << row.text;
            VarPtr key(NewStrVar("0"));
            EXPECT_EQ(r->Index(key.get())->TypeName, "String") << row.text;
        }
        ExpectRestored(row.text);
    }
}

// ---- array operands ----

TEST_F(Format, ArrayOperandsMeetScalarOperators) {
    const struct {
        Val left;
        const char* op;
        const char* result;
    } rows[] = {
        {I(5), "+", "Int:5"},         // an array's integer is 0
        {I(0), "==", "Boolean:True"},
        {F(1.5), "*", "Float:0"},
        {F(2.5), "|", "Int:2"},
        {B(true), "&&", "Boolean:False"},  // an array's truth is false
        {B(true), "==", "Boolean:False"},
        {S("abc"), ">", "Boolean:True"},   // against the dump text, which begins "<"
        {S("abc"), "==", "Boolean:False"},
        {S("abc"), "*", "Int:0"},
        {N(), "==", "Boolean:False"},
    };
    for (const auto& row : rows) {
        const std::string label = Show(row.left) + " " + row.op + " [1, 'x']";
        {
            VarPtr array(NewArrayVar());
            VarPtr one(NewIntVar(1));
            VarPtr x(NewStrVar("x"));
            array->Add(one.get());
            array->Add(x.get());
            VarPtr l(Make(row.left));
            VarPtr r = Apply(l.get(), row.op, array.get());
            EXPECT_EQ(Described(r.get()), row.result) << label;
        }
        ExpectRestored(label);
    }
}

}  // namespace
}  // namespace scalars
