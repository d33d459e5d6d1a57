// Texts between the 1251 core and the widgets.
#pragma once

#include <string>

#include <QString>

namespace frontends {

QString FromCp1251(const std::string& s);
std::string ToCp1251(const QString& s);

}  // namespace frontends
