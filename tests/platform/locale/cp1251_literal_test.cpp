// The literal gives the bytes the texts were written with as escapes.
#include "platform/locale/cp1251_literal.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/locale/codepage.h"

using namespace platform::literals;

static_assert("Регионы"_cp1251 == "\xD0\xE5\xE3\xE8\xEE\xED\xFB");
static_assert("Форма собственности"_cp1251 ==
              "\xD4\xEE\xF0\xEC\xE0 \xF1\xEE\xE1\xF1\xF2\xE2\xE5\xED\xED\xEE\xF1\xF2\xE8");
static_assert("Конец блока без его начала"_cp1251 ==
              "\xCA\xEE\xED\xE5\xF6 \xE1\xEB\xEE\xEA\xE0 \xE1\xE5\xE7 \xE5\xE3\xEE \xED\xE0\xF7\xE0\xEB\xE0");
static_assert(" не существует или вызывает ошибку"_cp1251 ==
              " \xED\xE5 \xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2 \xE8\xEB\xE8 \xE2\xFB\xE7\xFB\xE2\xE0\xE5\xF2 "
              "\xEE\xF8\xE8\xE1\xEA\xF3");
// The edges of the letter run and the letters outside it.
static_assert("АЯаяЁё№"_cp1251 == "\xC0\xDF\xE0\xFF\xA8\xB8\xB9");
static_assert("a\0b"_cp1251 == std::string_view("a\0b", 3));
static_assert(""_cp1251.empty());
// A zero follows the bytes, for the places that take a C string.
static_assert("Да"_cp1251.data()[2] == 0);

// Every character of the table, converted while compiling, gives the bytes
// of the run-time conversion.
TEST(Cp1251Literal, AgreesWithTheRunTimeConversion) {
    constexpr std::string_view kHigh =
        "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\u0098™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"_cp1251;
    std::string all;
    for (int b = 0x80; b < 0x100; ++b) all += static_cast<char>(b);
    EXPECT_EQ(kHigh, all);
}
