/*
 * Tabulates five trims over the same inputs. Trim and TrimView remove every byte up to 0x20 from
 * both ends, TrimRight only from the end, TrimSpacesAndTabs only spaces and tabs, and TrimSpaces
 * only spaces. Bytes above 0x20, 0x7F, 0xA0 and 0x80 to 0xFF among them, are never removed.
 */
#include "platform/locale/trim_text.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::string_literals;

// Each row: a text and what each trim makes of it.
TEST(TrimText, WhatEachTrimTakesOff) {
    struct Case {
        std::string in, trim, right, spacesAndTabs, spaces;
    } cases[] = {
        {"", "", "", "", ""},
        {"   ", "", "", "", ""},
        {"abc", "abc", "abc", "abc", "abc"},
        {"  a b  ", "a b", "  a b", "a b", "a b"},
        {" \t x y\r\n", "x y", " \t x y", "x y\r\n", "\t x y\r\n"},
        {"\t\t", "", "", "", "\t\t"},
        {"\r\n", "", "", "\r\n", "\r\n"},
        {"\0a\0"s, "a", "\0a"s, "\0a\0"s, "\0a\0"s},
        {"\x1F" "a" "\x20", "a", "\x1F" "a", "\x1F" "a", "\x1F" "a"},
        {"\x21" "a" "\x21", "\x21" "a" "\x21", "\x21" "a" "\x21", "\x21" "a" "\x21", "\x21" "a" "\x21"},
        {"\xA0 a \xA0", "\xA0 a \xA0", "\xA0 a \xA0", "\xA0 a \xA0", "\xA0 a \xA0"},
        {" \x80\xFF ", "\x80\xFF", " \x80\xFF", "\x80\xFF", "\x80\xFF"},
        {"\x7F", "\x7F", "\x7F", "\x7F", "\x7F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.in), c.trim) << c.in;
        // TrimView has to agree with Trim on every row.
        EXPECT_EQ(TrimView(c.in), c.trim) << c.in;
        EXPECT_EQ(TrimRight(c.in), c.right) << c.in;
        EXPECT_EQ(TrimSpacesAndTabs(c.in), c.spacesAndTabs) << c.in;
        EXPECT_EQ(TrimSpaces(c.in), c.spaces) << c.in;
    }
}
