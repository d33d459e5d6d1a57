// The style sheet part of a package and the colours of its theme part.
#pragma once

#include <pugixml.hpp>

#include <string>

#include "platform/xlsx/styles.h"

namespace platform::xlsx {

void ReadStyles(const pugi::xml_node& styleSheet, StyleTable& table);
std::string WriteStyles(const StyleTable& table);

// The theme's twelve colours in the order the files number them.
void ReadTheme(const pugi::xml_document& theme, StyleTable& table);

}  // namespace platform::xlsx
