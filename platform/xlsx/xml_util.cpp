/*
 * Helpers for the XML parts of a workbook package: they derive part and relationships paths, find
 * elements and attributes regardless of namespace prefix, print nodes back as text, and escape or
 * unescape cell text. Cell text uses the "_xHHHH_" form for characters that XML cannot carry.
 * DecodeCellText reads back what AppendCellText writes. A literal escape-like sequence is
 * protected by escaping its leading underscore.
 */
#include "platform/xlsx/xml_util.h"

#include <cstring>

#include "platform/locale/codepage.h"

namespace platform::xlsx {
namespace {

// Appends pugixml's printed output to a string held by reference, so that string must outlive the
// writer.
struct StringWriter : pugi::xml_writer {
    std::string& out;
    explicit StringWriter(std::string& o) : out(o) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// "_xHHHH_" at position i: the code unit, or -1.
int EscapeAt(std::string_view s, size_t i) {
    // An escape needs exactly seven characters, "_x", four hex digits and "_"; for example
    // "_x000D_" gives 13.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
    int v = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        int h = HexValue(s[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// Always writes four uppercase digits from the low 16 bits; for example 0x1F becomes "_x001F_".
void AppendHexEscape(std::string& out, uint32_t v) {
    static const char hex[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
    out += '_';
}

}  // namespace

std::string DirOf(const std::string& part) {
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A part with no folder gets a root relationships path: "workbook.xml" becomes
// "_rels/workbook.xml.rels".
std::string RelsOf(const std::string& part) {
    size_t slash = part.rfind('/');
    std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return DirOf(part) + "_rels/" + file + ".rels";
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view LocalName(const char* name) {
    std::string_view s(name);
    // Splits at the first colon; a name with no colon is returned whole.
    size_t colon = s.find(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

std::string Prefix(const pugi::xml_node& n) {
    std::string_view s(n.name());
    size_t colon = s.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(s.substr(0, colon + 1));
}

// Looks only at direct element children and returns the first match under any prefix, or a null
// node.
pugi::xml_node Child(const pugi::xml_node& n, std::string_view local) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && LocalName(c) == local) return c;
    return pugi::xml_node();
}

const char* AttrText(const pugi::xml_node& n, const char* name, const char* fallback) {
    pugi::xml_attribute a = n.attribute(name);
    return a ? a.value() : fallback;
}

const char* RelId(const pugi::xml_node& n) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name(a.name());
        // A bare "id" is not matched; the name must have at least one character before ":id". The
        // result is "" when nothing matches.
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id") return a.value();
    }
    return "";
}

std::string NodeXml(const pugi::xml_node& n) {
    std::string out;
    StringWriter w(out);
    // format_raw adds no indentation or newlines between nodes.
    n.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

std::string OtherAttrs(const pugi::xml_node& n, std::initializer_list<std::string_view> skip) {
    std::string out;
    // The skip names are compared with the full attribute name, prefix included.
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        bool skipped = false;
        for (std::string_view s : skip)
            if (s == a.name()) skipped = true;
        if (skipped) continue;
        out += ' ';
        out += a.name();
        out += "=\"";
        AppendEscaped(out, a.value());
        out += '"';
    }
    return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
}

void AppendCellText(std::string& out, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Tab and newline pass through, but carriage return (0x0D) is escaped.
        if (c < 0x20 && c != '\t' && c != '\n') {
            AppendHexEscape(out, c);
        } else if (c == '_' && EscapeAt(s, i) >= 0) {
            out += "_x005F_";
        } else if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
            // The third byte keeps the low six bits: 0xBE & 0x3F = 0x3E, and 0xFFC0 | 0x3E =
            // 0xFFFE.
            AppendHexEscape(out, 0xFFC0 | (static_cast<unsigned char>(s[i + 2]) & 0x3F));  // U+FFFE, U+FFFF
            // Skips the two bytes already consumed; the loop's ++i passes the first.
            i += 2;
        } else {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default: out += static_cast<char>(c);
            }
        }
    }
}

std::string DecodeCellText(std::string_view s) {
    // Text without "_x" cannot hold an escape and is copied as it is.
    if (s.find("_x") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        int v = EscapeAt(s, i);
        // Surrogate values cannot be encoded alone, so that sequence stays literal and is copied
        // one character at a time.
        if (v >= 0 && (v < 0xD800 || v > 0xDFFF)) {
            AppendUtf8(out, static_cast<uint32_t>(v));
            i += 7;
        } else {
            out += s[i++];
        }
    }
    return out;
}

bool NeedsPreserve(std::string_view t) {
    if (t.empty()) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return blank(t.front()) || blank(t.back());
}

std::string TextOf(const pugi::xml_node& n) {
    std::string out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    return out;
}

bool FlagAttr(const pugi::xml_node& n, const char* name, bool fallback) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return fallback;
    std::string_view v = a.value();
    // Only "1" and "true" read as true; any other present value, "0" included, is false.
    return v == "1" || v == "true";
}

}  // namespace platform::xlsx
