/*
 * Converts text between code page 1251 strings and QString by way of UTF-8.
 */
#include "frontends/common/qt/widget_text.h"

#include "platform/locale/codepage.h"

namespace frontends {

QString FromCp1251(const std::string& s) {
    return QString::fromStdString(platform::Cp1251ToUtf8(s));
}

std::string ToCp1251(const QString& s) {
    std::string out;
    platform::Utf8ToCp1251(s.toStdString(), out);
    return out;
}

}  // namespace frontends
