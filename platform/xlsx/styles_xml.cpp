/*
 * Reads the file's style sheet into a StyleTable and writes it back. ReadStyles clears the four
 * lists and reads the modelled elements into them. It keeps cellStyleXfs, cellStyles, dxfs,
 * tableStyles, colors and extLst as XML text, then calls Reindex. Font and border children that
 * are not modelled go into extra, and the writers put them back at their places by name.
 * WriteStyles emits the elements in a fixed order with the root's prefix and fresh counts.
 * ReadTheme fills the theme colours used by ColorIndex.
 */
#include "platform/xlsx/styles_xml.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/xlsx/xml_util.h"

namespace platform::xlsx {
namespace {

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The whole text must be a decimal number. Anything else gives the fallback: "12" gives 12, while
// "12a", "-1" and "" give fallback.
uint32_t ParseU32(const char* s, uint32_t fallback = 0) {
    uint32_t v = 0;
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, v);
    return ec == std::errc() && p == end ? v : fallback;
}

// Besides whole-text parsing, infinities and NaN also give the fallback.
double ParseDouble(const char* s, double fallback = 0) {
    double v = 0;
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, v);
    return ec == std::errc() && p == end && std::isfinite(v) ? v : fallback;
}

// Only the first attribute present counts, in the order auto, indexed, rgb, theme. A null node
// gives kind None. The tint is read for any kind.
Color ReadColor(const pugi::xml_node& n) {
    Color c;
    if (!n) return c;
    if (FlagAttr(n, "auto")) {
        c.kind = Color::Auto;
    } else if (n.attribute("indexed")) {
        c.kind = Color::Indexed;
        c.value = ParseU32(n.attribute("indexed").value());
    } else if (n.attribute("rgb")) {
        c.kind = Color::Rgb;
        c.value = static_cast<uint32_t>(std::strtoul(n.attribute("rgb").value(), nullptr, 16));
    } else if (n.attribute("theme")) {
        c.kind = Color::Theme;
        c.value = ParseU32(n.attribute("theme").value());
    }
    c.tint = ParseDouble(AttrText(n, "tint", "0"));
    return c;
}

// Kind None writes nothing. An Rgb colour is written as eight uppercase hex digits, so 0xFF0000
// becomes "00FF0000".
void WriteColor(std::string& out, const std::string& p, const char* name, const Color& c) {
    if (c.kind == Color::None) return;
    out += '<' + p + name;
    char buf[32];
    switch (c.kind) {
        case Color::Auto: out += " auto=\"1\""; break;
        case Color::Indexed: out += " indexed=\"" + std::to_string(c.value) + '"'; break;
        case Color::Rgb:
            std::snprintf(buf, sizeof buf, "%08X", c.value);
            out += std::string(" rgb=\"") + buf + '"';
            break;
        case Color::Theme: out += " theme=\"" + std::to_string(c.value) + '"'; break;
        default: break;
    }
    if (c.tint != 0) {
        // to_chars gives the shortest text that reads back to the same double.
        auto [e, ec] = std::to_chars(buf, buf + sizeof buf, c.tint);
        (void)ec;
        out += " tint=\"" + std::string(buf, e) + '"';
    }
    out += "/>";
}

std::string Number(double d) {
    char buf[32];
    auto [e, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    return std::string(buf, e);
}

// A missing val means the flag is on, as in <b/>. Values other than "1" and "true" turn it off.
bool ValFlag(const pugi::xml_node& n) {
    pugi::xml_attribute a = n.attribute("val");
    if (!a) return true;
    std::string_view v = a.value();
    return v == "1" || v == "true";
}

// Name and size start empty and zero, so a font without those elements is not given the defaults
// "Arial" and 10. WriteFont then omits them. "rFont" is accepted as a name.
Font ReadFont(const pugi::xml_node& n) {
    Font f;
    f.name.clear();
    f.size = 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view name = LocalName(c);
        if (name == "b")
            f.bold = ValFlag(c);
        else if (name == "i")
            f.italic = ValFlag(c);
        else if (name == "strike")
            f.strike = ValFlag(c);
        else if (name == "u") {
            int32_t u = UnderlineFromFile(AttrText(c, "val"));
            // An underline with an unknown word falls back to single. "none" gives None.
            f.underline = u ? u : xl::UnderlineSingle;
        } else if (name == "sz")
            f.size = ParseDouble(AttrText(c, "val"));
        else if (name == "name" || name == "rFont")
            f.name = AttrText(c, "val");
        else if (name == "color")
            f.color = ReadColor(c);
        else
            f.extra.emplace_back(std::string(name), NodeXml(c));
    }
    return f;
}

// Writes the extras with the given names in the order they were read. The callers place these
// calls in element order so the kept children return to their positions.
void WriteExtra(std::string& out, const ExtraElements& extra, std::initializer_list<std::string_view> names) {
    for (const auto& [name, xml] : extra)
        for (std::string_view n : names)
            if (name == n) out += xml;
}

// Elements are written in a fixed order: b, i, strike, the first kept group, u, vertAlign, sz,
// color, name, then family, charset and scheme. A single underline is written as a bare <u/>.
void WriteFont(std::string& out, const std::string& p, const Font& f) {
    out += '<' + p + "font>";
    if (f.bold) out += '<' + p + "b/>";
    if (f.italic) out += '<' + p + "i/>";
    if (f.strike) out += '<' + p + "strike/>";
    WriteExtra(out, f.extra, {"condense", "extend", "outline", "shadow"});
    if (f.underline != xl::None) {
        if (f.underline == xl::UnderlineSingle)
            out += '<' + p + "u/>";
        else if (const char* u = UnderlineToFile(f.underline))
            out += '<' + p + "u val=\"" + u + "\"/>";
    }
    WriteExtra(out, f.extra, {"vertAlign"});
    if (f.size > 0) out += '<' + p + "sz val=\"" + Number(f.size) + "\"/>";
    WriteColor(out, p, "color", f.color);
    if (!f.name.empty()) {
        out += '<' + p + "name val=\"";
        AppendEscaped(out, f.name);
        out += "\"/>";
    }
    WriteExtra(out, f.extra, {"family", "charset", "scheme"});
    // Children not named in any group are written last, after scheme.
    for (const auto& [name, xml] : f.extra) {
        static const std::string_view known[] = {"condense", "extend", "outline", "shadow", "vertAlign",
                                                 "family",   "charset", "scheme"};
        bool seen = false;
        for (std::string_view k : known) seen |= name == k;
        if (!seen) out += xml;
    }
    out += "</" + p + "font>";
}

// A fill without patternFill, such as a gradient, is kept whole in raw and has no model colours.
Fill ReadFill(const pugi::xml_node& n) {
    Fill f;
    pugi::xml_node pattern = Child(n, "patternFill");
    if (!pattern) {
        f.raw = NodeXml(n);
        return f;
    }
    f.pattern = AttrText(pattern, "patternType", "none");
    f.fg = ReadColor(Child(pattern, "fgColor"));
    f.bg = ReadColor(Child(pattern, "bgColor"));
    return f;
}

// A raw fill is written as read. A pattern with no colours becomes a self-closing patternFill.
void WriteFill(std::string& out, const std::string& p, const Fill& f) {
    if (!f.raw.empty()) {
        out += f.raw;
        return;
    }
    out += '<' + p + "fill><" + p + "patternFill patternType=\"";
    AppendEscaped(out, f.pattern);
    out += '"';
    if (f.fg.kind == Color::None && f.bg.kind == Color::None) {
        out += "/></" + p + "fill>";
        return;
    }
    out += '>';
    WriteColor(out, p, "fgColor", f.fg);
    WriteColor(out, p, "bgColor", f.bg);
    out += "</" + p + "patternFill></" + p + "fill>";
}

// A missing side gives a default None line. A colour is read only for a styled line.
BorderLine ReadLine(const pugi::xml_node& n) {
    BorderLine l;
    if (!n) return l;
    BorderFromFile(AttrText(n, "style", "none"), l.style, l.weight);
    if (l.style != xl::None) l.color = ReadColor(Child(n, "color"));
    return l;
}

// "start" and "end" are read as left and right, and are written back as left and right.
Border ReadBorder(const pugi::xml_node& n) {
    Border b;
    b.diagonalUp = FlagAttr(n, "diagonalUp");
    b.diagonalDown = FlagAttr(n, "diagonalDown");
    b.attrs = OtherAttrs(n, {"diagonalUp", "diagonalDown"});
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view name = LocalName(c);
        if (name == "left" || name == "start")
            b.left = ReadLine(c);
        else if (name == "right" || name == "end")
            b.right = ReadLine(c);
        else if (name == "top")
            b.top = ReadLine(c);
        else if (name == "bottom")
            b.bottom = ReadLine(c);
        else if (name == "diagonal")
            b.diagonal = ReadLine(c);
        else
            b.extra.emplace_back(std::string(name), NodeXml(c));
    }
    // Without a diagonal flag the diagonal line is dropped, so such borders compare equal in KeyOf
    // whatever diagonal they carried.
    if (!b.diagonalUp && !b.diagonalDown) b.diagonal = BorderLine{};
    return b;
}

// A line whose style has no file name, such as None, is written as an empty element like <left/>.
void WriteLine(std::string& out, const std::string& p, const char* name, const BorderLine& l) {
    const char* style = BorderToFile(l.style, l.weight);
    if (!style) {
        out += '<' + p + name + "/>";
        return;
    }
    out += '<' + p + name + " style=\"" + style + '"';
    if (l.color.kind == Color::None) {
        out += "/>";
        return;
    }
    out += '>';
    WriteColor(out, p, "color", l.color);
    out += "</" + p + name + '>';
}

void WriteBorder(std::string& out, const std::string& p, const Border& b) {
    out += '<' + p + "border";
    if (b.diagonalUp) out += " diagonalUp=\"1\"";
    if (b.diagonalDown) out += " diagonalDown=\"1\"";
    out += b.attrs + '>';
    WriteLine(out, p, "left", b.left);
    WriteLine(out, p, "right", b.right);
    WriteLine(out, p, "top", b.top);
    WriteLine(out, p, "bottom", b.bottom);
    WriteLine(out, p, "diagonal", b.diagonal);
    // Of the kept children, only "vertical" and "horizontal" are written, after the diagonal.
    WriteExtra(out, b.extra, {"vertical", "horizontal"});
    out += "</" + p + "border>";
}

// Missing ids read as 0. Alignment words that are unknown leave the defaults General and Bottom.
// Children other than alignment are concatenated into inner in document order.
CellFormat ReadXf(const pugi::xml_node& n) {
    CellFormat f;
    f.numFmt = ParseU32(AttrText(n, "numFmtId", "0"));
    f.font = ParseU32(AttrText(n, "fontId", "0"));
    f.fill = ParseU32(AttrText(n, "fillId", "0"));
    f.border = ParseU32(AttrText(n, "borderId", "0"));
    f.xfId = ParseU32(AttrText(n, "xfId", "0"));
    f.applyNumFmt = FlagAttr(n, "applyNumberFormat");
    f.applyFont = FlagAttr(n, "applyFont");
    f.applyFill = FlagAttr(n, "applyFill");
    f.applyBorder = FlagAttr(n, "applyBorder");
    f.applyAlignment = FlagAttr(n, "applyAlignment");
    f.attrs = OtherAttrs(n, {"numFmtId", "fontId", "fillId", "borderId", "xfId", "applyNumberFormat", "applyFont",
                             "applyFill", "applyBorder", "applyAlignment"});
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (LocalName(c) == "alignment") {
            if (int32_t h = HorizontalFromFile(AttrText(c, "horizontal"))) f.align.horizontal = h;
            if (int32_t v = VerticalFromFile(AttrText(c, "vertical"))) f.align.vertical = v;
            f.align.attrs = OtherAttrs(c, {"horizontal", "vertical"});
        } else {
            f.inner += NodeXml(c);
        }
    }
    return f;
}

// All five ids are always written. Alignment is written only when it differs from General and
// Bottom or carries other attributes. The element self-closes when there is nothing inside.
void WriteXf(std::string& out, const std::string& p, const CellFormat& f) {
    out += '<' + p + "xf numFmtId=\"" + std::to_string(f.numFmt) + "\" fontId=\"" + std::to_string(f.font) +
           "\" fillId=\"" + std::to_string(f.fill) + "\" borderId=\"" + std::to_string(f.border) + "\" xfId=\"" +
           std::to_string(f.xfId) + '"';
    if (f.applyNumFmt) out += " applyNumberFormat=\"1\"";
    if (f.applyFont) out += " applyFont=\"1\"";
    if (f.applyFill) out += " applyFill=\"1\"";
    if (f.applyBorder) out += " applyBorder=\"1\"";
    if (f.applyAlignment) out += " applyAlignment=\"1\"";
    out += f.attrs;
    bool align = f.align.horizontal != xl::General || f.align.vertical != xl::Bottom || !f.align.attrs.empty();
    if (!align && f.inner.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    if (align) {
        out += '<' + p + "alignment";
        if (f.align.horizontal != xl::General)
            out += std::string(" horizontal=\"") + HorizontalToFile(f.align.horizontal) + '"';
        if (f.align.vertical != xl::Bottom)
            out += std::string(" vertical=\"") + VerticalToFile(f.align.vertical) + '"';
        out += f.align.attrs + "/>";
    }
    out += f.inner;
    out += "</" + p + "xf>";
}

// The count attribute is always the list's current size.
template <class T, class W>
void WriteList(std::string& out, const std::string& p, const char* name, const std::vector<T>& list, W write) {
    out += '<' + p + name + " count=\"" + std::to_string(list.size()) + "\">";
    for (const T& item : list) write(out, p, item);
    out += "</" + p + name + '>';
}

}  // namespace

// numFmts is not cleared. Entries are assigned by id, so a repeated id keeps the last code read.
void ReadStyles(const pugi::xml_node& root, StyleTable& t) {
    t.fonts.clear();
    t.fills.clear();
    t.borders.clear();
    t.xfs.clear();
    // Every element written later carries this prefix.
    t.prefix = Prefix(root);
    // An empty exclusion list keeps every root attribute.
    t.rootAttrs = OtherAttrs(root, {});
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view name = LocalName(c);
        if (name == "numFmts") {
            for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling())
                if (LocalName(n) == "numFmt")
                    t.numFmts[ParseU32(AttrText(n, "numFmtId"))] = AttrText(n, "formatCode");
        } else if (name == "fonts") {
            for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling())
                if (LocalName(n) == "font") t.fonts.push_back(ReadFont(n));
        } else if (name == "fills") {
            for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling())
                if (LocalName(n) == "fill") t.fills.push_back(ReadFill(n));
        } else if (name == "borders") {
            for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling())
                if (LocalName(n) == "border") t.borders.push_back(ReadBorder(n));
        } else if (name == "cellXfs") {
            for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling())
                if (LocalName(n) == "xf") t.xfs.push_back(ReadXf(n));
        } else if (name == "cellStyleXfs") {
            t.cellStyleXfs = NodeXml(c);
        } else if (name == "cellStyles") {
            t.cellStyles = NodeXml(c);
        } else if (name == "dxfs") {
            t.dxfs = NodeXml(c);
        } else if (name == "tableStyles") {
            t.tableStyles = NodeXml(c);
        } else if (name == "colors") {
            t.colors = NodeXml(c);
            pugi::xml_node indexed = Child(c, "indexedColors");
            size_t i = 0;
            // indexedColors entries overwrite the palette from index 0 in order, up to 64 entries.
            // Later entries keep their defaults, and the alpha byte is dropped.
            for (pugi::xml_node n = indexed.first_child(); n && i < t.palette.size(); n = n.next_sibling())
                if (LocalName(n) == "rgbColor")
                    t.palette[i++] = static_cast<uint32_t>(std::strtoul(AttrText(n, "rgb"), nullptr, 16)) & 0xFFFFFF;
        } else if (name == "extLst") {
            t.extLst = NodeXml(c);
        }
    }
    // Rebuilds the key maps and restores index 0 in any list the file left empty.
    t.Reindex();
}

// Writes the elements in a fixed order: numFmts (only when some exist, in ascending id order),
// fonts, fills, borders, cellStyleXfs, cellXfs, cellStyles, then the kept dxfs, tableStyles,
// colors and extLst.
std::string WriteStyles(const StyleTable& t) {
    const std::string& p = t.prefix;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += '<' + p + "styleSheet";
    // With no kept root attributes, only the main namespace is declared.
    out += t.rootAttrs.empty() ? std::string(" xmlns=\"") + kMainNs + '"' : t.rootAttrs;
    out += '>';
    if (!t.numFmts.empty()) {
        out += '<' + p + "numFmts count=\"" + std::to_string(t.numFmts.size()) + "\">";
        for (const auto& [id, code] : t.numFmts) {
            out += '<' + p + "numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
            AppendEscaped(out, code);
            out += "\"/>";
        }
        out += "</" + p + "numFmts>";
    }
    WriteList(out, p, "fonts", t.fonts, WriteFont);
    WriteList(out, p, "fills", t.fills, WriteFill);
    WriteList(out, p, "borders", t.borders, WriteBorder);
    // Without kept cellStyleXfs, a single all-zero style format is written. The cellStyles default
    // then names it "Normal".
    out += !t.cellStyleXfs.empty() ? t.cellStyleXfs
                                   : '<' + p + "cellStyleXfs count=\"1\"><" + p +
                                         "xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></" + p +
                                         "cellStyleXfs>";
    WriteList(out, p, "cellXfs", t.xfs, WriteXf);
    out += !t.cellStyles.empty() ? t.cellStyles
                                 : '<' + p + "cellStyles count=\"1\"><" + p +
                                       "cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></" + p + "cellStyles>";
    out += t.dxfs + t.tableStyles + t.colors + t.extLst;
    out += "</" + p + "styleSheet>";
    return out;
}

// Takes the first clrScheme anywhere in the document. When none is found, theme keeps its previous
// contents.
void ReadTheme(const pugi::xml_document& doc, StyleTable& t) {
    // Depth-first search for the colour scheme, whatever the prefixes.
    struct Finder : pugi::xml_tree_walker {
        pugi::xml_node found;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_element && LocalName(n) == "clrScheme") {
                found = n;
                // Returning false stops the walk at the first match.
                return false;
            }
            return true;
        }
    } finder;
    // traverse is not const. The walker only reads the nodes it visits.
    const_cast<pugi::xml_document&>(doc).traverse(finder);
    pugi::xml_node scheme = finder.found;
    if (!scheme) return;
    auto rgbOf = [](const pugi::xml_node& n) -> uint32_t {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            std::string_view name = LocalName(c);
            // srgbClr carries its colour in "val", and sysClr in "lastClr", both as hex. A colour
            // element of neither kind gives 0.
            if (name == "srgbClr") return static_cast<uint32_t>(std::strtoul(AttrText(c, "val"), nullptr, 16));
            if (name == "sysClr") return static_cast<uint32_t>(std::strtoul(AttrText(c, "lastClr"), nullptr, 16));
        }
        return 0;
    };
    // The files number the first four in the order light, dark, light, dark.
    static const char* const order[] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                                        "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
    t.theme.clear();
    // Always pushes twelve entries in the fixed order, masked to 24 bits of RGB.
    for (const char* name : order) t.theme.push_back(rgbOf(Child(scheme, name)) & 0xFFFFFF);
}

}  // namespace platform::xlsx
