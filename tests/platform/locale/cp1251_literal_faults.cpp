// Compiled by the tests with one of the macros set: a literal with a fault
// must stop the build; without a macro the file compiles.
#include "platform/locale/cp1251_literal.h"

using namespace platform::literals;

constexpr std::string_view kGood = "Отчёт"_cp1251;
#if defined(MISSING_CHARACTER)
constexpr std::string_view kBad = "日"_cp1251;
#elif defined(MALFORMED)
constexpr std::string_view kBad = "\xD0"_cp1251;
#endif
