// Number and date texts as the Russian locale writes them: "," is the
// decimal separator. Written by hand: the C locale is never changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// General format with 15 significant digits: "12,5", "1E20", "1,5E-7",
// "-3". Exponent form when the decimal exponent is above 15 or below -4.
std::string FloatToText(double x);

// Reads a decimal number written with "," as separator: optional blanks
// around it, a sign, digits, one ",", an exponent ("1,5E3"). A "." is not
// a separator here. No value when the text is not a number.
std::optional<double> TextToFloat(const std::string& s);

// Date-time texts: "dd.mm.yyyy" and "h:nn:ss"; DateTimeToText leaves the
// time out at exactly midnight.
std::string DateToText(double days);
std::string TimeToText(double days);
std::string DateTimeToText(double days);

// Calendar conversion for automation dates (days since 30 December 1899).
// EncodeDate gives no value for an impossible date.
std::optional<double> EncodeDate(int year, int month, int day);
void DecodeDate(double days, int& year, int& month, int& day);
void DecodeTime(double days, int& hour, int& minute, int& second, int& msec);

// Today's date and the present moment from the local clock.
double Today();
double Now();

}  // namespace platform
