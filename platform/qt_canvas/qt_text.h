// Texts between the 1251 core and Qt (widgets and painted text).
#pragma once

#include <string>

#include <QString>

namespace platform {

QString FromCp1251(const std::string& s);
std::string ToCp1251(const QString& s);

}  // namespace platform
