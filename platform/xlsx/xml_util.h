// Small helpers over the XML parts of a package: names without their
// prefix, text as the file escapes it, nodes printed back as written.
#pragma once

#include <pugixml.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform::xlsx {

// Parse options for package parts: whitespace-only texts (a cell of
// blanks) are kept, document type declarations are skipped.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// Part names (compared without regard to Latin letter case): the folder
// with its slash ("xl/" of "xl/workbook.xml"), and the part holding a
// part's relationships ("xl/_rels/workbook.xml.rels").
std::string DirOf(const std::string& part);
std::string RelsOf(const std::string& part);

// The value of a hexadecimal digit, or -1.
int HexValue(char c);

std::string_view LocalName(const char* name);
inline std::string_view LocalName(const pugi::xml_node& n) { return LocalName(n.name()); }
// The prefix with its colon ("x:") or empty.
std::string Prefix(const pugi::xml_node& n);

pugi::xml_node Child(const pugi::xml_node& n, std::string_view local);
// An unprefixed attribute by name.
const char* AttrText(const pugi::xml_node& n, const char* name, const char* fallback = "");
// The relationship id attribute ("r:id" under whatever prefix).
const char* RelId(const pugi::xml_node& n);

// The node as written, without indentation.
std::string NodeXml(const pugi::xml_node& n);
// Attributes other than SKIP, as " name=\"value\"" pairs, escaped.
std::string OtherAttrs(const pugi::xml_node& n, std::initializer_list<std::string_view> skip);

void AppendEscaped(std::string& out, std::string_view text);  // & < > "
// A cell text: characters that XML cannot hold (and carriage returns,
// which XML would fold) as "_xHHHH_", a literal "_xHHHH_" guarded.
void AppendCellText(std::string& out, std::string_view utf8);
std::string DecodeCellText(std::string_view text);
bool NeedsPreserve(std::string_view text);  // leading or trailing blanks

// The text of a text element (<t>, <v>, <f>).
std::string TextOf(const pugi::xml_node& n);

// A true or false attribute of the file ("1", "true").
bool FlagAttr(const pugi::xml_node& n, const char* name, bool fallback = false);

}  // namespace platform::xlsx
