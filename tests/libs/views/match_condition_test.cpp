/*
 * Runs MatchCondition over a table of value and pattern pairs, one parameterised test per pair,
 * and compares each boolean result with the expected one. As the cases are laid out, a pattern's
 * first character picks the comparison, its second picks how value and operand are normalised, and
 * the rest is the operand.
 */
#include "libs/views/match_condition.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* value;
    const char* pattern;
    bool expected;
};

class MatchConditionCases : public ::testing::TestWithParam<Case> {};

TEST_P(MatchConditionCases, Matches) {
    const Case& c = GetParam();
    // Case carries no name, so the message prints value and pattern to show which row failed.
    EXPECT_EQ(MatchCondition(c.value, c.pattern), c.expected) << c.value << " ~ " << c.pattern;
}

// The last rows expect an empty pattern never to match, even against an empty value. A bare "="
// matches the empty value but not "abc".
INSTANTIATE_TEST_SUITE_P(
    Patterns, MatchConditionCases,
    ::testing::Values(
        // normalisers on " Abc ": which side is trimmed and cased
        Case{" Abc ", "=tAbc", true}, Case{" Abc ", "=TAbc", true}, Case{" Abc ", "=T Abc ", true},
        Case{" Abc ", "=t Abc", false}, Case{" Abc ", "@LAB", false}, Case{" Abc ", "@Rab", false},
        Case{" Abc ", "@rab", true}, Case{" Abc ", "^uBC", true}, Case{" Abc ", "^UBC", false},
        Case{" Abc ", "=labc", true}, Case{"\tAbc\r", "=tAbc", true}, Case{"Abc", "=xAbc", true},
        // casing touches Latin letters only
        Case{"\xC0\xE1", "=L\xC0\xE1", true}, Case{"QW", "=Rqw", true},
        // operators
        Case{"abc", "=-abc", true}, Case{"abc", "=-ab", false}, Case{"abc", "!-ab", true},
        Case{"abc", "!-abc", false}, Case{"abc", "0-x", true}, Case{"abc", "0-b", false},
        Case{"abc", ">-b", true}, Case{"abc", ">-a", false}, Case{"abc", ">-x", false},
        Case{"abc", "@-ab", true}, Case{"abc", "@-bc", false}, Case{"ab", "@-abc", false},
        Case{"abc", "]-bc", true}, Case{"abc", "]-ab", false}, Case{"abc", "^-bc", true},
        Case{"abc", "^-ab", false}, Case{"ab", "^-xab", false}, Case{"abc", "[-ab", true},
        Case{"abc", "[-bc", false}, Case{"abc", "~-b", true}, Case{"abc", "~-x", false},
        // "<": found before its last possible place, or not found at all
        Case{"abc", "<-c", false}, Case{"cab", "<-c", true}, Case{"abc", "<-x", true},
        Case{"ab", "<-abc", false},
        // an empty operand occurs nowhere; short and empty patterns
        Case{"abc", "~-", false}, Case{"abc", "0-", true}, Case{"abc", "=", false}, Case{"", "=", true},
        Case{"", "", false}, Case{"abc", "", false}));

}  // namespace
