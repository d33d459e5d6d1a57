// Every operator of the language, run by compiled scripts on the machine,
// over every pair of built-in value types. The left operand stands as a
// literal, a variable, an array element and a temporary; the expression
// stands in a statement, in a call argument and in a condition. The
// expected results are written once per left type, operator and right
// type; the positions and contexts are crossed in code.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/builtins/builtins.h"
#include "tests/engine/vm/vm_fixture.h"
#include "engine/builtins/tree_maker.h"
#include "libs/tree/var_tree.h"

namespace {

// The operand types, in the order of the cells of a row.
enum Kind { kString, kInt, kFloat, kBool, kArray, kNil, kMethod, kTree, kKinds };

struct Operand {
    const char* name;       // of the test parameter
    const char* type;       // the type name of the value
    const char* left;       // script text of the left operand
    const char* leftText;   // its text
    const char* right;      // script text of the right operand
    const char* rightText;  // its text
    const char* tag;        // its type tag in an array dump
    bool leftTruth;
    bool rightTruth;
};

// "none" is a name never assigned: it reads as a new Nil value.
const Operand kOperands[kKinds] = {
    {"String", "String", "'aBabb'", "aBabb", "'b'", "b", "Str", true, true},
    {"Int", "Int", "7", "7", "2", "2", "Int", true, true},
    {"Float", "Float", "5.5", "5,5", "3.5", "3,5", "Flt", true, true},
    {"Boolean", "Boolean", "false", "False", "true", "True", "Bit", false, true},
    {"Array", "Array", "[1, 2]", "<1/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; ", "[5, 'k' :> 6]",
     "<1/2:False> 0 => Int:[ 5 ]; k => Int:[ 6 ]; ", "Obj", false, false},
    {"Nil", "Null", "none", "Null", "none", "Null", "Nil", false, false},
    {"Method", "System.<Split>", "'a,b'.Split", "System.<Split>", "'a,b'.Split", "System.<Split>", "Fnc",
     false, false},
    {"Tree", "Tree", "Tree('t')", "Tree(1/0, \"t\")", "Tree('u')", "Tree(1/0, \"u\")", "Obj", false,
     false},
};

// A row: the operator and its results for the right operands in Kind
// order, or one result for all of them. Cells:
//   =        the left operand as it was        n      a Nil value
//   b1 b0    Boolean True / False              cat    the two texts joined
//   i:X f:X s:X a:X   Int, Float, String, Array with text X ("?" in an
//            array header stands for any cursor position)
//   a+ a-    the left array [1, 2] with the right operand appended under
//            key 2 / put in front under key 2
//   m tu     the method value / the tree u     !Z !F  division by zero,
//            integer / floating point
struct Row {
    const char* op;
    std::vector<const char*> cells;
};

const std::vector<Row>& ExplicitRows(Kind left) {
    static const std::map<Kind, std::vector<Row>> rows = {
        {kString,
         {
             {"+", {"cat"}},
             {"-", {"s:aBab", "s:aabb", "=", "=", "=", "=", "=", "="}},
             {"*", {"i:4", "s:aBabbaBabb", "i:0", "i:0", "i:0", "i:0", "i:0", "i:0"}},
             {"/", {"s:aa", "s:abb", "=", "=", "=", "=", "=", "="}},
             {"/:", {"s:aBa", "s:aBa", "=", "=", "=", "=", "=", "="}},
             {"%", {"s:aabb", "s:aB", "=", "=", "=", "=", "=", "="}},
             {"&",
              {"=", "s:bb", "=", "=", "s:aBabbFalse> 0 => Int:[ 5 ]; k => Int:[ 6 ]; ", "=",
               "s:aBabbm.<Split>", "s:aBabb1/0, \"u\")"}},
             {"|",
              {"=", "b0", "=", "=", "s:<1/2:False> 0 => Int:[ 5 ]; k => Int:[ 6 ]; ", "=",
               "s:System.<Split>", "s:Tree(1/0, \"u\")"}},
             {"^", {"s:b", "b1", "s:3,5", "s:True", "=", "s:Null", "=", "="}},
             {"<<", {"i:4", "s:  aBabb", "i:0", "i:0", "i:0", "i:0", "i:0", "i:0"}},
             {">>", {"i:5", "s:aBabb  ", "i:0", "i:0", "i:0", "i:0", "i:0", "i:0"}},
             {"==", {"b0"}},
             {"!=", {"b1"}},
             {"<", {"b1", "b0", "b0", "b0", "b0", "b0", "b0", "b0"}},
             {">", {"b0", "b1", "b1", "b1", "b1", "b1", "b1", "b1"}},
             {"<=", {"b1", "b0", "b0", "b0", "b0", "b0", "b0", "b0"}},
             {">=", {"b0", "b1", "b1", "b1", "b1", "b1", "b1", "b1"}},
             {"-@", {"s:bbaBa"}},
             {"!@", {"s:AbABB"}},
             {"~@", {"s:BBAbA"}},
         }},
        {kInt,
         {
             {"+", {"i:7", "i:9", "i:11", "i:8", "i:7", "i:7", "i:7", "i:7"}},
             {"-", {"i:7", "i:5", "i:3", "i:6", "i:7", "i:7", "i:7", "i:7"}},
             {"*", {"i:0", "i:14", "i:28", "i:7", "i:0", "i:0", "i:0", "i:0"}},
             {"/", {"!Z", "i:3", "i:1", "i:7", "!Z", "!Z", "!Z", "!Z"}},
             {"/:", {"!Z", "i:3", "i:1", "i:7", "!Z", "!Z", "!Z", "!Z"}},
             {"%", {"!Z", "i:1", "i:3", "i:0", "!Z", "!Z", "!Z", "!Z"}},
             {"&", {"i:0", "i:2", "i:4", "i:1", "i:0", "i:0", "i:0", "i:0"}},
             {"|", {"i:7"}},
             {"^", {"i:7", "i:5", "i:3", "i:6", "i:7", "i:7", "i:7", "i:7"}},
             {"<<", {"i:7", "i:28", "i:112", "i:14", "i:7", "i:7", "i:7", "i:7"}},
             {">>", {"i:7", "i:1", "i:0", "i:3", "i:7", "i:7", "i:7", "i:7"}},
             {"==", {"b0"}},
             {"!=", {"b1"}},
             {"<", {"b0"}},
             {">", {"b1"}},
             {"<=", {"b0"}},
             {">=", {"b1"}},
             {"-@", {"i:-7"}},
             {"!@", {"b0"}},
             {"~@", {"i:-8"}},
         }},
        {kFloat,
         {
             {"+", {"f:5,5", "f:7,5", "f:9", "f:6,5", "f:5,5", "f:5,5", "f:5,5", "f:5,5"}},
             {"-", {"f:5,5", "f:3,5", "f:2", "f:4,5", "f:5,5", "f:5,5", "f:5,5", "f:5,5"}},
             {"*", {"f:0", "f:11", "f:19,25", "f:5,5", "f:0", "f:0", "f:0", "f:0"}},
             {"/", {"!F", "f:2,75", "f:1,57142857142857", "f:5,5", "!F", "!F", "!F", "!F"}},
             {"/:", {"!Z", "f:3", "f:1", "f:6", "!Z", "!Z", "!Z", "!Z"}},
             {"%", {"!Z", "f:0", "f:2", "f:0", "!Z", "!Z", "!Z", "!Z"}},
             {"&", {"i:0", "i:2", "i:4", "i:0", "i:0", "i:0", "i:0", "i:0"}},
             {"|", {"i:6", "i:6", "i:6", "i:7", "i:6", "i:6", "i:6", "i:6"}},
             {"^", {"i:6", "i:4", "i:2", "i:7", "i:6", "i:6", "i:6", "i:6"}},
             {"<<", {"i:6", "i:24", "i:96", "i:12", "i:6", "i:6", "i:6", "i:6"}},
             {">>", {"i:6", "i:1", "i:0", "i:3", "i:6", "i:6", "i:6", "i:6"}},
             {"==", {"b0"}},
             {"!=", {"b1"}},
             {"<", {"b0"}},
             {">", {"b1"}},
             {"<=", {"b0"}},
             {">=", {"b1"}},
             {"-@", {"f:-5,5"}},
             {"!@", {"b0"}},
             {"~@", {"f:-7"}},
         }},
        // false against truth values T T T T F F F F
        {kBool,
         {
             {"+", {"b1", "b1", "b1", "b1", "b0", "b0", "b0", "b0"}},
             {"-", {"b1", "b1", "b1", "b1", "b0", "b0", "b0", "b0"}},
             {"*", {"b0"}},
             {"/", {"b0", "b0", "b0", "b0", "b1", "b1", "b1", "b1"}},
             {"/:", {"b0", "b0", "b0", "b0", "b1", "b1", "b1", "b1"}},
             {"%", {"b1"}},
             {"&", {"b0"}},
             {"|", {"b1", "b1", "b1", "b1", "b0", "b0", "b0", "b0"}},
             {"^", {"b1", "b1", "b1", "b1", "b0", "b0", "b0", "b0"}},
             {"<<", {"b1", "b1", "b1", "b1", "b0", "b0", "b0", "b0"}},
             {">>", {"b1", "b1", "b1", "b1", "b0", "b0", "b0", "b0"}},
             {"==", {"b0", "b0", "b0", "b0", "b1", "b1", "b1", "b1"}},
             {"!=", {"b1", "b1", "b1", "b1", "b0", "b0", "b0", "b0"}},
             {"<", {"b1", "b1", "b1", "b1", "b0", "b0", "b0", "b0"}},
             {">", {"b0"}},
             {"<=", {"b1"}},
             {">=", {"b0", "b0", "b0", "b0", "b1", "b1", "b1", "b1"}},
             {"-@", {"b1"}},
             {"!@", {"b1"}},
             {"~@", {"b1"}},
         }},
        {kArray,
         {
             {"+", {"a+"}},
             {"-", {"a-"}},
             {"*", {"="}},
             {"/", {"="}},
             {"/:", {"="}},
             {"%", {"="}},
             {"&", {"=", "b1", "=", "=", "a:<?/1:False> 0 => Int:[ 1 ]; ", "=", "=", "="}},
             {"|",
              {"=", "b1", "=", "=", "a:<?/3:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; k => Int:[ 6 ]; ", "=",
               "=", "="}},
             {"^",
              {"=", "b1", "=", "=", "a:<?/3:False> 0 => Int:[ 5 ]; 1 => Int:[ 2 ]; k => Int:[ 6 ]; ", "=",
               "=", "="}},
             {"<<", {"="}},
             {">>", {"="}},
             {"==", {"b0"}},
             {"!=", {"b1"}},
             {"<", {"b0"}},
             {">", {"b1"}},
             {"<=", {"b0", "b0", "b0", "b0", "b1", "b0", "b0", "b0"}},
             {">=", {"b1"}},
             {"-@", {"a:<?/2:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; "}},
             {"!@", {"="}},
             {"~@", {"="}},
         }},
        // A Nil left operand of "-" makes it the unary minus of the right one.
        {kNil,
         {
             {"-", {"s:b", "i:-2", "f:-3,5", "b0", "a:<?/2:False> 0 => Int:[ 5 ]; k => Int:[ 6 ]; ", "n", "m",
                    "tu"}},
             {"==", {"b0", "b0", "b0", "b0", "b0", "b1", "b0", "b0"}},
             {"!=", {"b1", "b1", "b1", "b1", "b1", "b0", "b1", "b1"}},
             {"<", {"b0"}},
             {">", {"b1"}},
             {"<=", {"b0", "b0", "b0", "b0", "b0", "b1", "b0", "b0"}},
             {">=", {"b1"}},
         }},
        {kMethod,
         {
             {"==", {"b0", "b0", "b0", "b0", "b0", "b0", "b1", "b0"}},
             {"!=", {"b1", "b1", "b1", "b1", "b1", "b1", "b0", "b1"}},
             {"<", {"b0"}},
             {">", {"b1"}},
             {"<=", {"b0", "b0", "b0", "b0", "b0", "b0", "b1", "b0"}},
             {">=", {"b1"}},
         }},
        {kTree,
         {
             {"==", {"b0", "b0", "b0", "b0", "b0", "b0", "b0", "b1"}},
             {"!=", {"b1", "b1", "b1", "b1", "b1", "b1", "b1", "b0"}},
             {"<", {"b0"}},
             {">", {"b1"}},
             {"<=", {"b0", "b0", "b0", "b0", "b0", "b0", "b0", "b1"}},
             {">=", {"b1"}},
         }},
    };
    return rows.at(left);
}

const char* const kBinary[] = {"+",  "-",  "*",  "/",  "/:", "%",  "&",  "|",   "^",   "<<", ">>", "==",
                               "!=", "<",  ">",  "<=", ">=", "&&", "||", "^^", "===", "!==", ".+"};
const char* const kUnary[] = {"-", "!", "~"};
const char* const kCompound[] = {"+=", "-=", "*=", "&=", "|=", "^=", "<<=", ">>=", "&&=", "||=", "^^=", ".="};

std::string Bool(bool b) { return b ? "Boolean:True" : "Boolean:False"; }
std::string Described(const std::string& type, const std::string& text) { return type + ":" + text; }

// "Type:text" of a cell, or "!" and the error text.
std::string Expand(const std::string& cell, Kind left, Kind right) {
    const Operand& l = kOperands[left];
    const Operand& r = kOperands[right];
    if (cell == "=") return Described(l.type, l.leftText);
    if (cell == "n") return "Null:Null";
    if (cell == "b1") return Bool(true);
    if (cell == "b0") return Bool(false);
    if (cell == "m") return "System.<Split>:System.<Split>";
    if (cell == "tu") return "Tree:Tree(1/0, \"u\")";
    if (cell == "cat") return Described("String", std::string(l.leftText) + r.rightText);
    const std::string element = std::string("2 => ") + r.tag + ":[ " + r.rightText + " ]; ";
    if (cell == "a+") return "Array:<?/3:False> 0 => Int:[ 1 ]; 1 => Int:[ 2 ]; " + element;
    if (cell == "a-") return "Array:<?/3:False> " + element + "0 => Int:[ 1 ]; 1 => Int:[ 2 ]; ";
    if (cell == "!Z") return "!Division by zero";
    if (cell == "!F") return "!Floating point division by zero";
    static const std::map<std::string, std::string> types = {
        {"i", "Int"}, {"f", "Float"}, {"s", "String"}, {"a", "Array"}};
    const auto type = types.find(cell.substr(0, 1));
    if (cell.size() >= 2 && cell[1] == ':' && type != types.end())
        return Described(type->second, cell.substr(2));
    ADD_FAILURE() << "bad cell " << cell;
    return cell;
}

const char* Cell(const Row& row, Kind right) { return row.cells.size() == 1 ? row.cells[0] : row.cells[right]; }

// The result of OP (binary, or unary with the suffix "@") on the left
// operand of LEFT and the right operand of RIGHT, when written in a row.
bool ExplicitResult(Kind left, Kind right, const std::string& op, std::string& out) {
    for (const Row& row : ExplicitRows(left))
        if (op == row.op) {
            EXPECT_TRUE(row.cells.size() == 1 || row.cells.size() == kKinds) << op;
            out = Expand(Cell(row, right), left, right);
            return true;
        }
    return false;
}

// The result of the binary operator OP, as a statement computes it.
std::string BinaryResult(Kind left, Kind right, const std::string& op) {
    const Operand& l = kOperands[left];
    const Operand& r = kOperands[right];
    std::string out;
    if (ExplicitResult(left, right, op, out)) return out;
    // && and || stop at a left operand that decides: it is the result.
    if (op == "&&") return l.leftTruth ? Bool(r.rightTruth) : Expand("=", left, right);
    if (op == "||") return l.leftTruth ? Expand("=", left, right) : Bool(r.rightTruth);
    if (op == "^^") return Bool(l.leftTruth != r.rightTruth);
    const bool sameType = std::string(l.type) == r.type;
    if (op == "===") return Bool(sameType && BinaryResult(left, right, "==") == Bool(true));
    if (op == "!==") return Bool(!sameType || BinaryResult(left, right, "!=") == Bool(true));
    if (op == ".+") return Expand("cat", left, right);
    // the other operators leave the types without them unchanged
    return Expand("=", left, right);
}

std::string UnaryResult(Kind operand, const std::string& op) {
    std::string out;
    if (ExplicitResult(operand, operand, op + "@", out)) return out;
    return Expand(operand == kNil ? "n" : "=", operand, operand);
}

std::string CompoundResult(Kind left, Kind right, const std::string& op) {
    const Operand& l = kOperands[left];
    const Operand& r = kOperands[right];
    // no short cut in an assignment, and no unary minus of a Nil
    if (op == "&&=") return Bool(l.leftTruth && r.rightTruth);
    if (op == "||=") return Bool(l.leftTruth || r.rightTruth);
    if (op == "-=" && left == kNil) return Expand("n", left, right);
    if (op == ".=") return BinaryResult(left, right, ".+");
    return BinaryResult(left, right, op.substr(0, op.size() - 1));
}

// The truth of a value described as "Type:text".
bool Truth(const std::string& described) {
    const std::size_t colon = described.find(':');
    const std::string type = described.substr(0, colon);
    const std::string text = described.substr(colon + 1);
    if (type == "Boolean") return text == "True";
    if (type == "Int" || type == "Float") return text != "0";
    if (type == "String") return !text.empty();
    return false;
}

// ACTUAL equals EXPECTED, where "?" in EXPECTED stands for a number.
bool Matches(const std::string& actual, const std::string& expected) {
    std::size_t a = 0;
    for (std::size_t e = 0; e < expected.size(); ++e) {
        if (expected[e] == '?') {
            const std::size_t from = a;
            while (a < actual.size() && (actual[a] == '-' || (actual[a] >= '0' && actual[a] <= '9'))) ++a;
            if (a == from) return false;
            continue;
        }
        if (a >= actual.size() || actual[a] != expected[e]) return false;
        ++a;
    }
    return a == actual.size();
}

// Where the operand stands: what the script does before the expression
// and how the expression names the operand.
struct Position {
    const char* name;
    std::string setup;
    std::string use;
};

std::vector<Position> Positions(const std::string& e) {
    return {
        {"literal", "", e},
        {"variable", "$x = " + e + "; ", "$x"},
        {"element", "$a = [" + e + "]; ", "$a[0]"},
        {"temporary", "", "(" + e + ")"},
    };
}

enum Context { kStatement, kArgument, kCondition };
const char* const kContextNames[] = {"statement", "argument", "condition"};

std::string& SeenLog() {
    static std::string log;
    return log;
}

std::string Describe(_VAR_* v) { return v ? v->TypeName + ":" + v->AsStr() : std::string("-"); }

// Seen(v): logs "Type:text" of its argument.
_VAR_* Seen(void*, GrafVarArray* args) {
    SeenLog() += args->Count > 0 ? Describe(static_cast<_VAR_*>(args->Head->Value)) : std::string("-");
    return NewNilVar();
}

_VAR_* Global(const std::string& name) {
    const TGraf* n = GlobalTable->Head;
    for (int32_t left = GlobalTable->Count; left > 0; --left, n = n->Next)
        if (n->Name == name) return static_cast<_VAR_*>(n->Value);
    return nullptr;
}

class OperatorTable : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        Trace().SetEnabled(false);
        EngineStartup("C:\\bin\\script.exe");
        VarTreeStartup();
        TreeMaker = &NewTreeStoreVar;
        testing::internal::CaptureStdout();
        ScriptRunStartup();
        testing::internal::GetCapturedStdout();
        vmtest::AddSystemFunction("Seen", &Seen);
    }
    void TearDown() override {
        if (!failures_.empty()) {
            std::string shown;
            for (std::size_t k = 0; k < failures_.size() && k < 60; ++k) shown += failures_[k] + "\n";
            ADD_FAILURE() << failures_.size() << " of " << rows_ << " rows differ; the first ones:\n" << shown;
        }
        ReleaseEngineTables();
        ScriptRunShutdown();
        TreeMaker = nullptr;
        VarTreeShutdown();
        EngineShutdown();
        Trace().SetEnabled(true);
    }

    // Runs SOURCE on a fresh Global table; the error message, "" when none.
    std::string Run(const std::string& source) {
        GlobalTable->Clear();
        SeenLog().clear();
        std::unique_ptr<CFuncVar> script = CFuncVar::Create("test", source);
        std::string error;
        try {
            VarPtr result(::Run(*script, nullptr));
        } catch (const ScriptError& e) {
            error = e.Message();
        }
        if (!CurrentStack.empty()) Fail(source, "the current-value stack is not empty afterwards");
        CurrentStack.clear();
        return error;
    }

    void Fail(const std::string& source, const std::string& what) { failures_.push_back(source + "  ->  " + what); }

    // Runs EXPRESSION (after SETUP) in CONTEXT and compares with EXPECTED;
    // CHECK names a value that must keep the text UNCHANGED ("" for none).
    void Check(const std::string& setup, const std::string& expression, Context context,
               const std::string& expected, const std::string& check = "", const std::string& unchanged = "") {
        ++rows_;
        std::string source = setup;
        if (context == kStatement) source += "$r = " + expression + ";";
        if (context == kArgument) source += "Seen(" + expression + ");";
        if (context == kCondition) source += "if " + expression + " then $r = 1 else $r = 0;";
        const std::string error = Run(source);
        if (expected[0] == '!') {
            const std::string head = expected.substr(1) + "\r\n<  Math operation Error";
            if (error.rfind(head, 0) != 0) Fail(source, "expected the error " + expected.substr(1) + ", got \"" + error + "\"");
            return;
        }
        if (!error.empty()) {
            Fail(source, "unexpected error \"" + error.substr(0, error.find('\r')) + "\"");
            return;
        }
        std::string got;
        if (context == kStatement) got = Describe(Global("$r"));
        if (context == kArgument) got = SeenLog();
        if (context == kCondition) {
            got = Describe(Global("$r"));
            const std::string want = Truth(expected) ? "Int:1" : "Int:0";
            if (got != want) Fail(source, "the condition ran the wrong branch (" + expected + ")");
        } else if (!Matches(got, expected)) {
            Fail(source, "got " + got + ", expected " + expected);
        }
        if (!check.empty()) {
            _VAR_* v = Global(check);
            if (v && check == "$a") v = ArrayItems(v) ? ArrayItems(v)->Get(int64_t{0}) : nullptr;
            if (Describe(v) != unchanged) Fail(source, "the operand changed to " + Describe(v));
        }
    }

    // The operand of E in every position and context: a statement, a call
    // argument and a condition give the same EXPECTED result (a Nil right
    // operand is applied like any other).
    void CheckEverywhere(Kind left, const std::string& op, const std::string& right, const std::string& expected,
                         bool unary) {
        const Operand& l = kOperands[left];
        const std::string same = Described(l.type, l.leftText);
        for (const Position& p : Positions(l.left)) {
            const std::string expression = unary ? op + p.use : p.use + " " + op + " " + right;
            const std::string check = p.use[0] == '$' ? p.use.substr(0, 2) : std::string();
            for (Context c : {kStatement, kArgument, kCondition}) {
                SCOPED_TRACE(std::string(p.name) + ", " + kContextNames[c]);
                Check(p.setup, expression, c, expected, check, same);
            }
        }
    }

    std::vector<std::string> failures_;
    int rows_ = 0;
};

TEST_P(OperatorTable, BinaryOperators) {
    const Kind left = GetParam();
    for (const char* op : kBinary)
        for (int right = 0; right < kKinds; ++right) {
            const Kind r = static_cast<Kind>(right);
            CheckEverywhere(left, op, kOperands[r].right, BinaryResult(left, r, op), false);
        }
}

TEST_P(OperatorTable, UnaryOperators) {
    const Kind operand = GetParam();
    for (const char* op : kUnary) CheckEverywhere(operand, op, "", UnaryResult(operand, op), true);
}

TEST_P(OperatorTable, CompoundAssignments) {
    const Kind left = GetParam();
    const Operand& l = kOperands[left];
    for (const char* op : kCompound)
        for (int right = 0; right < kKinds; ++right) {
            const Kind r = static_cast<Kind>(right);
            const std::string expected = CompoundResult(left, r, op);
            const std::string tail = std::string(" ") + op + " " + kOperands[r].right + "; ";
            ++rows_;
            const std::string variable = "$x = " + std::string(l.left) + "; $x" + tail;
            if (Run(variable) != "")
                Fail(variable, "unexpected error");
            else if (!Matches(Describe(Global("$x")), expected))
                Fail(variable, "got " + Describe(Global("$x")) + ", expected " + expected);
            ++rows_;
            const std::string element = "$a = [" + std::string(l.left) + "]; $a[0]" + tail;
            if (Run(element) != "") {
                Fail(element, "unexpected error");
            } else {
                GrafVarArray* items = ArrayItems(Global("$a"));
                const std::string got = items ? Describe(items->Get(int64_t{0})) : std::string("-");
                if (!Matches(got, expected)) Fail(element, "got " + got + ", expected " + expected);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(LeftTypes, OperatorTable,
                         testing::Values(kString, kInt, kFloat, kBool, kArray, kNil, kMethod, kTree),
                         [](const testing::TestParamInfo<Kind>& param) { return kOperands[param.param].name; });

}  // namespace
