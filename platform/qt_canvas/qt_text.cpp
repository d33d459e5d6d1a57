/*
 * Converts text between the 1251 core and Qt strings, going through UTF-8 in both directions.
 */
#include "platform/qt_canvas/qt_text.h"

#include "platform/locale/codepage.h"

namespace platform {

QString FromCp1251(const std::string& s) {
    return QString::fromStdString(Cp1251ToUtf8(s));
}

std::string ToCp1251(const QString& s) {
    std::string out;
    Utf8ToCp1251(s.toStdString(), out);
    return out;
}

}  // namespace platform
