// Reads of array elements by position and by positional key through script
// text, in every order and after the changes that end an array's positional
// names, with the trace off and on: what each read gives is the element
// under that key, the first one where keys repeat.
#include <string>
#include <vector>

#include "engine/vm/trace_log.h"
#include "tests/engine/builtins/script_fixture.h"

namespace {

// a = [0, 10, ..., 490] under the keys 0 to 49, then SUMS, the line that
// the rows' scripts end with: the reads of every key in a scattered order
// (each weighed by its key + 1, so that a wrong element shows), a falling
// walk by position, an `each` and a `for` walk weighed the same way, and
// the count of elements.
const std::string kFill = "a = []; i = 0; while i < 50 do { a += i * 10; i += 1; }\n";
const std::string kSums =
    "s = 0; i = 0; while i < 60 do { k = (i * 37) % 60; if a.IsName(k) then s += a[k] * (k + 1); i += 1; }\n"
    "d = 0; i = 59; while i >= 0 do { if a.IsName(i) then d += a[i]; i -= 1; }\n"
    "e = 0; each (v, k in a) e += v * (k.to_i + 1);\n"
    "w = 0; for (v, k in a) w += v * (k.to_i + 1);\n"
    "Output(s, ' ', d, ' ', e, ' ', w, ' ', a.Size);\n";

struct Row {
    const char* title;
    std::string script;
    std::string output;
};

class PositionalReads : public ScriptFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        if (GetParam()) {
            Trace().SetSink(TraceLog::Sink::Memory);
            Trace().SetEnabled(true);
            Trace().Start();
        }
    }
    void TearDown() override {
        if (GetParam()) {
            Trace().Close();
            Trace().SetSink(TraceLog::Sink::Files);
            Trace().SetEnabled(false);
        }
        ScriptFixture::TearDown();
    }
};

TEST_P(PositionalReads, GiveTheElementUnderTheKey) {
    const std::vector<Row> rows = {
        {"in any order", kFill + kSums + "Output(a[49], ' ', a['0'], ' ', a[50], ' ', a['07'], ' ', a[-1]);",
         "416500 12250 416500 416500 50\n490 0 Null Null Null\n"},
        {"after a store in the middle", kFill + "a[25] = 1000;" + kSums + "Output(a[25], ' ', a[24]);",
         "436000 13000 436000 436000 50\n1000 240\n"},
        {"after the first was taken off", kFill + "x = a.Shift;" + kSums + "Output(x, ' ', a[0], ' ', a[1]);",
         "416500 12250 416500 416500 49\n0 Null 10\n"},
        // The next append takes the count as its key, a key already there.
        // The cursor stands on the new element, and a read of its key gives
        // the cursor's element before the first of the name: the reads by
        // key (each too) give 7 for both, the walk by cursor 490 and 7.
        {"with a repeated key",
         kFill + "x = a.Shift; a += 7;" + kSums + "Output(a[49], ' ', a.Keys[48], ' ', a.Keys[49]);",
         "392350 11767 392700 416850 50\n7 49 49\n"},
        {"after the last was taken off", kFill + "x = a.Pop; a += 5;" + kSums + "Output(x, ' ', a[49], ' ', a[48]);",
         "392250 11765 392250 392250 50\n490 5 480\n"},
        {"after one was put in front", kFill + "a.UnShift(3);" + kSums + "Output(a[50], ' ', a[0], ' ', a.Left);",
         "416653 12253 416653 416653 51\n3 0 3\n"},
        {"with a text key in the middle",
         "a = []; i = 0; while i < 20 do { a += i * 10; i += 1; } a['x'] = 1;"
         "i = 21; while i < 50 do { a += i * 10; i += 1; }" + kSums +
             "Output(a[20], ' ', a['x'], ' ', a[21]);",
         "412300 12050 412301 412301 50\nNull 1 210\n"},
        {"after a sort by the values' texts", kFill + "a.SortVal;" + kSums + "Output(a[0], ' ', a.Left, ' ', a.LKey, ' ', a[49]);",
         "416500 12250 416500 416500 50\n0 0 0 490\n"},
        {"after the keys were sorted", kFill + "a.SortKey;" + kSums + "Output(a[2], ' ', a.Keys[2], ' ', a[10]);",
         "416500 12250 416500 416500 50\n20 10 100\n"},
        {"read while it grows",
         "a = []; s = 0; i = 0; while i < 50 do { a += i * 10; s += a[i / 2] + a[i]; i += 1; } Output(s);", "18250\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_EQ(Run(r.script), r.output);
    }
}

INSTANTIATE_TEST_SUITE_P(TraceOffAndOn, PositionalReads, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "TraceOn" : "TraceOff"; });

}  // namespace
