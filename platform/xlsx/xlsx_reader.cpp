/*
 * Turns the bytes of a workbook package into a BookModel and reports damaged input as an
 * AutomationError naming the file as the user knows it. ReadWorkbookFile reads the file whole and
 * hands it to ReadWorkbookBytes, which unzips it and calls ReadPackage. ReadPackage reads the
 * content types, the package and workbook relationships, the styles, shared strings and theme, and
 * then each sheet the workbook lists. Worksheets go through ReadWorksheet, which fills cells,
 * columns and merges and strips those elements from the kept XML; other sheets keep their bytes as
 * read. Parts leave the map as they are taken, so the parts left at the end, those only looked at
 * or never read, are kept for saving.
 */
#include "platform/xlsx/xlsx_reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/automation/automation_object.h"
#include "platform/locale/case_tables.h"
#include "platform/locale/number_text.h"
#include "platform/xlsx/formula_shift.h"
#include "platform/xlsx/names.h"
#include "platform/xlsx/relationship_ids.h"
#include "platform/xlsx/styles_xml.h"
#include "platform/xlsx/xml_util.h"
#include "platform/zip/package_zip.h"

namespace platform::xlsx {
namespace {

// Files over 512 MiB (512 << 20 bytes) are refused before any of their bytes are read.
constexpr int64_t kMaxFile = int64_t(512) << 20;

// Relationship types are matched by their last segment, so whatever namespace comes before it does
// not matter.
bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The parts of the package by name, found without regard to letter case
// as the packaging rules have it.
class Parts {
public:
    // Builds a lower-case index over the part names; of names that differ only in letter case, the
    // one iterated last is the one found.
    explicit Parts(PartMap& parts) : parts_(parts) {
        for (const auto& [name, data] : parts_) lower_[LowerLatin(name)] = name;
    }
    bool Has(const std::string& name) const { return lower_.count(LowerLatin(name)) != 0; }
    // Moves the bytes out and erases the part from both maps, so a part can be taken once and only
    // untaken parts remain in the caller's map; a missing part is a PackageError.
    std::string Take(const std::string& name) {
        auto it = lower_.find(LowerLatin(name));
        if (it == lower_.end()) throw PackageError("missing part " + name);
        std::string data = std::move(parts_[it->second]);
        parts_.erase(it->second);
        lower_.erase(it);
        return data;
    }
    // Looks without taking, which is how a part can be read and still kept as read. The pointer
    // stays valid until that part is taken, and is null when there is no such part.
    const std::string* Peek(const std::string& name) const {
        auto it = lower_.find(LowerLatin(name));
        return it == lower_.end() ? nullptr : &parts_.at(it->second);
    }

private:
    PartMap& parts_;
    std::map<std::string, std::string> lower_;
};

// A parse failure, or a document with no root element, becomes a PackageError prefixed with the
// part name, which ReadWorkbookBytes turns into the message the user sees.
std::shared_ptr<pugi::xml_document> Parse(const std::string& bytes, const std::string& name) {
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result r = doc->load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
    if (!r) throw PackageError(name + ": " + r.description());
    if (!doc->document_element()) throw PackageError(name + ": no root element");
    return doc;
}

// DIR is the folder of the part owning the relationship, empty for the package's own. %XX escapes
// whose two characters are both hex digits are decoded, and backslashes become slashes.
std::string Resolve(const std::string& dir, const std::string& target) {
    std::string t;
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && HexValue(target[i + 1]) >= 0 &&
            HexValue(target[i + 2]) >= 0) {
            t += static_cast<char>(HexValue(target[i + 1]) * 16 + HexValue(target[i + 2]));
            i += 2;
        } else {
            t += target[i] == '\\' ? '/' : target[i];
        }
    }
    // A leading '/' means the package root. Empty and "." segments are dropped, and ".." removes
    // the previous segment but never climbs above the root. With dir "xl/":
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "/xl/a%20b.xml" gives "xl/a b.xml"
    // and "../../x" gives "x".
    std::string path = !t.empty() && t[0] == '/' ? t.substr(1) : dir + t;
    std::vector<std::string> segs;
    std::stringstream ss(path);
    std::string seg;
    while (std::getline(ss, seg, '/')) {
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!segs.empty()) segs.pop_back();
            continue;
        }
        segs.push_back(seg);
    }
    std::string out;
    for (size_t i = 0; i < segs.size(); ++i) out += (i ? "/" : "") + segs[i];
    return out;
}

// Returns every Relationship element under the root, in document order and with duplicates
// included, matched by local name. Attributes other than Id, Type and Target are kept escaped so
// they can be written back.
std::vector<Relationship> ReadRels(const std::string& bytes, const std::string& name) {
    std::vector<Relationship> rels;
    auto doc = Parse(bytes, name);
    for (pugi::xml_node r = doc->document_element().first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || LocalName(r) != "Relationship") continue;
        Relationship rel;
        rel.id = AttrText(r, "Id");
        rel.type = AttrText(r, "Type");
        rel.target = AttrText(r, "Target");
        rel.attrs = OtherAttrs(r, {"Id", "Type", "Target"});
        rels.push_back(std::move(rel));
    }
    return rels;
}

// A relationship counts as external when the text of its further attributes contains "External",
// as a TargetMode="External" attribute does. Such targets are never resolved as parts.
bool IsExternal(const Relationship& r) { return r.attrs.find("External") != std::string::npos; }

// Matches the five sheet relationship types, which ReadPackage leaves for the workbook's list of
// sheets.
bool IsSheetType(const std::string& type) {
    return EndsWith(type, "/worksheet") || EndsWith(type, "/chartsheet") || EndsWith(type, "/dialogsheet") ||
           EndsWith(type, "/xlMacrosheet") || EndsWith(type, "/xlIntlMacrosheet");
}

bool ParseNumber(std::string_view s, double& out) {
    // ASCII blanks around the text and one leading '+' are dropped first, since from_chars accepts
    // neither; what remains must be consumed whole.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec == std::errc::result_out_of_range && p == s.data() + s.size()) {
        // Beyond the double range, as writers round the largest double
        // (1.797693134862316E+308): the nearest double, the largest or 0.
        long double wide = 0;
        auto [q, wec] = std::from_chars(s.data(), s.data() + s.size(), wide);
        // The long double reading must stop where the double one did, or the text is refused.
        if (wec != std::errc() || q != p) return false;
        if (std::fabs(wide) > std::numeric_limits<double>::max())
            out = wide < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        else
            out = static_cast<double>(wide);
        return true;
    }
    // Text such as "inf" or "nan", which from_chars reads, fails the finite test.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// The whole C string must be read by from_chars, so an empty string or trailing text fails. The
// sign test refuses a leading '-', which from_chars accepts for a signed type, and the value must
// lie in 0..LIMIT.
bool ParseUnsigned(const char* s, int64_t limit, int64_t& out) {
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end && out >= 0 && out <= limit;
}

// A missing or unreadable s attribute means style 0.
uint32_t StyleAttr(const pugi::xml_node& n) {
    int64_t v = 0;
    pugi::xml_attribute a = n.attribute("s");
    if (!a || !ParseUnsigned(a.value(), UINT32_MAX, v)) return 0;
    return static_cast<uint32_t>(v);
}

// "2024-02-29", "2024-02-29T10:20:30.5", "10:20:30" to an automation date.
bool ParseIsoDate(std::string_view s, double& out) {
    // Reads exactly LEN decimal digits at POS into V; fails if the text is too short or any of
    // those characters is not a digit.
    auto num = [&](size_t pos, size_t len, int& v) {
        if (pos + len > s.size()) return false;
        v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    double days = 0;
    size_t t = 0;
    int y, m, d;
    // The date is optional. When the text opens with yyyy-mm-dd, EncodeDate gives the day number
    // and fails for a date it refuses. Ten characters alone are a whole date, and anything longer
    // must continue with 'T'.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && num(0, 4, y) && num(5, 2, m) && num(8, 2, d)) {
        auto date = EncodeDate(y, m, d);
        if (!date) return false;
        days = *date;
        if (s.size() == 10) {
            out = days;
            return true;
        }
        if (s[10] != 'T') return false;
        t = 11;
    }
    int hh, mm, ss;
    // The time needs hh:mm; seconds, any number of fraction digits and a final Z are optional, and
    // nothing may follow, so an offset such as +02:00 fails. "10:20:30" gives (36000 + 1200 + 30)
    // / 86400, about 0.4309.
    if (!num(t, 2, hh) || t + 2 >= s.size() || s[t + 2] != ':' || !num(t + 3, 2, mm)) return false;
    double sec = 0;
    size_t rest = t + 5;
    if (rest < s.size() && s[rest] == ':') {
        if (!num(rest + 1, 2, ss)) return false;
        sec = ss;
        rest += 3;
        if (rest < s.size() && s[rest] == '.') {
            size_t k = rest + 1;
            double scale = 0.1;
            while (k < s.size() && s[k] >= '0' && s[k] <= '9') {
                sec += (s[k] - '0') * scale;
                scale /= 10;
                ++k;
            }
            rest = k;
        }
    }
    if (rest < s.size() && s[rest] == 'Z') ++rest;
    // Hours above 23 or minutes above 59 fail; seconds below 61 pass, which admits a leap second.
    if (rest != s.size() || hh > 23 || mm > 59 || sec >= 61) return false;
    out = days + (hh * 3600 + mm * 60 + sec) / 86400.0;
    return true;
}

// TEXT is the item's plain text. RICH is the index of the item's kept XML in book.rich, or -1 when
// the item has no runs.
struct SharedString {
    std::string text;
    int32_t rich = -1;
};

// The text of a string item: its own text and that of its runs, without
// the phonetic runs.
std::string ItemText(const pugi::xml_node& si) {
    std::string out;
    // Only t children and the t elements inside runs count; other children of the item, the
    // phonetic ones among them, are passed over.
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        std::string_view name = LocalName(c);
        if (name == "t") {
            out += TextOf(c);
        } else if (name == "r") {
            for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling())
                if (LocalName(t) == "t") out += TextOf(t);
        }
    }
    return DecodeCellText(out);
}

// Each si element, in order, is the entry at its position, and that position is the number an
// s-type cell holds; other children are skipped so they shift no index. An item with runs also has
// the XML of all its children stored verbatim in book.rich for writing back.
std::vector<SharedString> ReadSharedStrings(const std::string& bytes, const std::string& name, BookModel& book) {
    std::vector<SharedString> out;
    auto doc = Parse(bytes, name);
    for (pugi::xml_node si = doc->document_element().first_child(); si; si = si.next_sibling()) {
        if (si.type() != pugi::node_element || LocalName(si) != "si") continue;
        SharedString s;
        s.text = ItemText(si);
        if (Child(si, "r")) {
            std::string inner;
            for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) inner += NodeXml(c);
            book.rich.push_back(std::move(inner));
            s.rich = static_cast<int32_t>(book.rich.size() - 1);
        }
        out.push_back(std::move(s));
    }
    return out;
}

// The text of a shared formula as written at its first cell, with that cell's row and column;
// later cells of the group are shifted from them.
struct SharedFormula {
    std::string text;
    int32_t row, col;
};

// Fills CELL from a c element: style, further attributes, an optional formula, and a value chosen
// by the t attribute, which defaults to "n". A cell without a value keeps the kind the Cell was
// made with.
void ReadCell(const pugi::xml_node& c, int32_t r, int32_t col, Cell& cell, const std::vector<SharedString>& sst,
              const BookModel& book, std::unordered_map<std::string, SharedFormula>& shared) {
    cell.style = StyleAttr(c);
    cell.attrs = OtherAttrs(c, {"r", "s", "t"});
    std::string_view type = AttrText(c, "t", "n");
    pugi::xml_node v = Child(c, "v");
    pugi::xml_node f = Child(c, "f");
    if (f) {
        std::string text = TextOf(f);
        std::string_view ft = AttrText(f, "t");
        auto formula = std::make_shared<Formula>();
        // In a shared group the cell whose formula has text records it under its si. A later cell
        // with no text gets that text shifted by its distance: text written at row 2, column 3 is
        // shifted by 3 rows and 1 column for the cell at row 5, column 4. A cell read before its
        // group's text has none to take.
        if (ft == "shared") {
            std::string si = AttrText(f, "si");
            formula->attrs = OtherAttrs(f, {"t", "ref", "si"});
            if (!text.empty()) {
                shared[si] = {text, r, col};
                formula->text = text;
            } else if (auto it = shared.find(si); it != shared.end()) {
                formula->text = ShiftFormula(it->second.text, r - it->second.row, col - it->second.col);
            }
        } else {
            formula->text = text;
            formula->attrs = OtherAttrs(f, {});
        }
        // A formula element with neither text nor further attributes leaves the cell with no
        // formula.
        if (!formula->text.empty() || !formula->attrs.empty()) cell.formula = formula;
    }
    std::string vt = v ? TextOf(v) : std::string();
    if (type == "s") {
        // Some writers leave the index out of a cell with no text.
        if (!v || vt.empty()) return;
        int64_t idx;
        // An index past the end of the string table fails the whole read.
        if (!ParseUnsigned(vt.c_str(), INT32_MAX, idx) || static_cast<size_t>(idx) >= sst.size())
            throw PackageError("a cell names a string that is not there");
        cell.kind = CellKind::Text;
        cell.text = sst[static_cast<size_t>(idx)].text;
        cell.rich = sst[static_cast<size_t>(idx)].rich;
    } else if (type == "str") {
        if (!v) return;
        cell.kind = CellKind::Text;
        cell.text = DecodeCellText(vt);
        // A string result that is empty, in a cell with no formula, leaves the cell empty.
        if (cell.text.empty() && !cell.formula) cell.kind = CellKind::Empty;
    } else if (type == "inlineStr") {
        pugi::xml_node is = Child(c, "is");
        cell.text = is ? ItemText(is) : std::string();
        // An inline string with no text leaves the kind unchanged.
        if (!cell.text.empty()) cell.kind = CellKind::Text;
    } else if (type == "b") {
        if (!v) return;
        cell.kind = CellKind::Bool;
        // "1" and "true" read as true, and any other text as false.
        cell.number = (vt == "1" || vt == "true") ? 1 : 0;
    } else if (type == "e") {
        if (!v) return;
        cell.kind = CellKind::Error;
        cell.text = vt;
    } else if (type == "d") {
        if (!v || vt.empty()) return;
        double date;
        if (!ParseIsoDate(vt, date)) throw PackageError("a cell holds a date that cannot be read");
        // The ISO text becomes an automation date and then the book's serial form, which is why
        // date1904 must be set before any sheet is read. A date with no serial form fails the
        // read.
        auto serial = DateToSerial(date, book.date1904);
        if (!serial) throw PackageError("a cell holds a date before the first day of the calendar");
        cell.kind = CellKind::Number;
        cell.number = *serial;
    } else if (type == "n") {
        if (!v || vt.empty()) return;
        if (!ParseNumber(vt, cell.number)) throw PackageError("a cell holds a number that cannot be read");
        cell.kind = CellKind::Number;
    } else {
        // Any other t value fails the whole read.
        throw PackageError("a cell of an unknown kind");
    }
}

// Rows and cells may omit their r attribute. A row then takes the previous row's number plus one,
// and a cell takes the previous cell's column plus one within its row, starting at column 1. The
// shared-formula map lives for one sheetData, so si values do not reach across sheets.
void ReadSheetData(const pugi::xml_node& data, SheetModel& sheet, const std::vector<SharedString>& sst,
                   const BookModel& book) {
    std::unordered_map<std::string, SharedFormula> shared;
    int64_t prevRow = 0;
    for (pugi::xml_node rn = data.first_child(); rn; rn = rn.next_sibling()) {
        if (rn.type() != pugi::node_element || LocalName(rn) != "row") continue;
        int64_t r = prevRow + 1;
        if (pugi::xml_attribute a = rn.attribute("r"); a && !ParseUnsigned(a.value(), kMaxRows, r))
            throw PackageError("a row number that cannot be read");
        // Row 0 or a number past kMaxRows fails. Rows need not ascend, and a repeated number adds
        // to the same Row.
        if (r < 1 || r > kMaxRows) throw PackageError("a row beyond the sheet");
        prevRow = r;
        Row& row = sheet.cells.rows[static_cast<int32_t>(r)];
        if (pugi::xml_attribute ht = rn.attribute("ht")) {
            double h;
            // A height that does not parse or is negative is ignored rather than refused.
            if (ParseNumber(ht.value(), h) && h >= 0) row.height = h;
        }
        row.customHeight = FlagAttr(rn, "customHeight");
        row.customFormat = FlagAttr(rn, "customFormat");
        // The row style counts only when customFormat is set.
        row.style = row.customFormat ? StyleAttr(rn) : 0;
        row.attrs = OtherAttrs(rn, {"r", "ht", "customHeight", "s", "customFormat", "spans"});
        int64_t prevCol = 0;
        for (pugi::xml_node cn = rn.first_child(); cn; cn = cn.next_sibling()) {
            if (cn.type() != pugi::node_element || LocalName(cn) != "c") continue;
            int32_t cr = static_cast<int32_t>(r), cc = static_cast<int32_t>(prevCol + 1);
            if (pugi::xml_attribute a = cn.attribute("r")) {
                if (!ParseCellName(a.value(), cr, cc)) throw PackageError("a cell reference that cannot be read");
                // A cell reference must lie in its own row; its column becomes the base for the
                // next cell without one.
                if (cr != r) throw PackageError("a cell outside its row");
            }
            if (cc > kMaxCols) throw PackageError("a cell beyond the sheet");
            prevCol = cc;
            Cell cell;
            ReadCell(cn, cr, cc, cell, sst, book, shared);
            // A repeated column in one row replaces the earlier cell.
            row.cells[cc] = std::move(cell);
        }
        // A row whose Bare() is true is dropped from the store, leaving no entry for it.
        if (row.Bare()) sheet.cells.rows.erase(static_cast<int32_t>(r));
    }
}

// min and max must parse, lie within 1..kMaxCols and have min ≤ max. Each record must start after
// the previous one ends, so records ascend without overlap. An unreadable width is ignored and an
// unreadable style becomes 0.
void ReadColumns(const pugi::xml_node& cols, SheetModel& sheet) {
    for (pugi::xml_node n = cols.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || LocalName(n) != "col") continue;
        int64_t mn, mx;
        if (!ParseUnsigned(AttrText(n, "min"), kMaxCols, mn) || !ParseUnsigned(AttrText(n, "max"), kMaxCols, mx) ||
            mn < 1 || mx < mn)
            throw PackageError("a column record that cannot be read");
        if (!sheet.cells.cols.empty() && sheet.cells.cols.back().max >= mn)
            throw PackageError("column records that overlap");
        ColumnSpan s;
        s.min = static_cast<int32_t>(mn);
        s.max = static_cast<int32_t>(mx);
        double w;
        if (n.attribute("width") && ParseNumber(n.attribute("width").value(), w) && w >= 0) s.width = w;
        s.customWidth = FlagAttr(n, "customWidth");
        if (pugi::xml_attribute st = n.attribute("style")) {
            int64_t v;
            s.style = ParseUnsigned(st.value(), UINT32_MAX, v) ? static_cast<uint32_t>(v) : 0;
        }
        s.attrs = OtherAttrs(n, {"min", "max", "width", "customWidth", "style"});
        sheet.cells.cols.push_back(std::move(s));
    }
}

// Reads the modelled elements into SHEET, then removes them together with the text nodes between
// the root's children, so the kept document holds only what the model does not. Removal waits
// until the walk ends, because removing a node while walking would break the step to its next
// sibling. dimension is removed without being read, and every other element stays.
void ReadWorksheet(pugi::xml_document& doc, SheetModel& sheet, const std::vector<SharedString>& sst,
                   const BookModel& book) {
    pugi::xml_node root = doc.document_element();
    if (LocalName(root) != "worksheet") throw PackageError("a worksheet part holds no worksheet");
    std::vector<pugi::xml_node> modelled;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) {
            if (c.type() == pugi::node_pcdata) modelled.push_back(c);  // blanks between elements
            continue;
        }
        std::string_view name = LocalName(c);
        if (name == "sheetData") {
            ReadSheetData(c, sheet, sst, book);
        } else if (name == "cols") {
            ReadColumns(c, sheet);
        } else if (name == "mergeCells") {
            for (pugi::xml_node m = c.first_child(); m; m = m.next_sibling()) {
                if (LocalName(m) != "mergeCell") continue;
                auto rect = ParseAddress(AttrText(m, "ref"));
                // Only references that parse and cover more than one cell become merges; the whole
                // mergeCells element is removed either way.
                if (rect && rect->CellCount() > 1) sheet.merges.push_back(*rect);
            }
        } else if (name != "dimension") {
            continue;
        }
        modelled.push_back(c);
    }
    for (pugi::xml_node& n : modelled) root.remove_child(n);
}

// Defaults are kept in order. Override part names lose their leading slash and are keyed in lower
// case, so lookups go through LowerLatin of the part name.
void ReadContentTypes(const std::string& bytes, BookModel& book) {
    auto doc = Parse(bytes, "[Content_Types].xml");
    for (pugi::xml_node n = doc->document_element().first_child(); n; n = n.next_sibling()) {
        std::string_view name = LocalName(n);
        if (name == "Default") {
            book.contentDefaults.emplace_back(AttrText(n, "Extension"), AttrText(n, "ContentType"));
        } else if (name == "Override") {
            std::string part = AttrText(n, "PartName");
            if (!part.empty() && part[0] == '/') part.erase(0, 1);
            book.contentOverrides[LowerLatin(part)] = AttrText(n, "ContentType");
        }
    }
}

// Reads in a fixed order: content types, package relationships, the workbook part and its
// relationships, then styles, shared strings and theme, and last the sheets, which need the string
// table and date1904.
void ReadPackage(PartMap& map, BookModel& book) {
    Parts parts(map);
    if (!parts.Has("[Content_Types].xml")) throw PackageError("no content types: not a workbook package");
    ReadContentTypes(parts.Take("[Content_Types].xml"), book);
    if (!parts.Has("_rels/.rels")) throw PackageError("no package relationships");
    std::string mainPart;
    // The package relationships are only peeked at, so they stay among the kept parts. Of several
    // internal officeDocument relationships the last wins, resolved from the package root.
    for (const Relationship& r : ReadRels(*parts.Peek("_rels/.rels"), "_rels/.rels"))
        if (EndsWith(r.type, "/officeDocument") && !IsExternal(r)) mainPart = Resolve("", r.target);
    if (mainPart.empty() || !parts.Has(mainPart)) throw PackageError("no workbook in the package");
    book.workbookPart = mainPart;
    auto ct = book.contentOverrides.find(LowerLatin(mainPart));
    if (ct != book.contentOverrides.end()) book.workbookContentType = ct->second;
    book.workbookXml = Parse(parts.Take(mainPart), mainPart);
    pugi::xml_node wb = book.workbookXml->document_element();
    if (LocalName(wb) != "workbook") throw PackageError("the workbook part holds no workbook");

    std::vector<Relationship> rels;
    std::string relsName = RelsOf(mainPart);
    if (parts.Has(relsName)) rels = ReadRels(parts.Take(relsName), relsName);
    std::string dir = DirOf(mainPart);

    // date1904 is read here, before any sheet, since date cells convert through it.
    if (pugi::xml_node pr = Child(wb, "workbookPr")) book.date1904 = FlagAttr(pr, "date1904");

    // Formats, strings and the theme first: the sheets refer to them.
    std::vector<SharedString> sst;
    std::map<std::string, Relationship> byId;
    for (const Relationship& r : rels) {
        // Of two relationships with one Id (a damaged package) the first
        // is the one a reference means, unless a sheet's entry can only
        // mean the later one.
        auto [kept, fresh] = byId.emplace(r.id, r);
        if (!fresh && !IsSheetType(kept->second.type) && IsSheetType(r.type)) kept->second = r;
        // External relationships are kept as they are and never resolved or looked up as parts.
        if (IsExternal(r)) {
            book.workbookRels.push_back(r);
            continue;
        }
        std::string target = Resolve(dir, r.target);
        if (EndsWith(r.type, "/styles")) {
            // A styles or shared strings relationship whose part is missing fails the read;
            // otherwise the part is taken and its name and Id recorded.
            if (!parts.Has(target)) throw PackageError("missing part " + target);
            book.stylesPart = target;
            book.stylesRelId = r.id;
            auto doc = Parse(parts.Take(target), target);
            ReadStyles(doc->document_element(), book.styles);
        } else if (EndsWith(r.type, "/sharedStrings")) {
            if (!parts.Has(target)) throw PackageError("missing part " + target);
            book.stringsPart = target;
            book.stringsRelId = r.id;
            sst = ReadSharedStrings(parts.Take(target), target, book);
        } else if (EndsWith(r.type, "/calcChain")) {
            if (parts.Has(target)) parts.Take(target);  // rebuilt by the program that next calculates
        } else if (IsSheetType(r.type)) {
            // taken with the list of sheets below
        } else {
            // The theme is read through Peek, so its part stays among the kept parts along with
            // its relationship.
            if (EndsWith(r.type, "/theme") && parts.Peek(target)) {
                try {
                    ReadTheme(*Parse(*parts.Peek(target), target), book.styles);
                } catch (const PackageError&) {
                    // a theme that cannot be read only costs its colours
                }
            }
            // Every other internal relationship is kept in workbookRels as read.
            book.workbookRels.push_back(r);
        }
    }

    pugi::xml_node sheets = Child(wb, "sheets");
    if (!sheets) throw PackageError("the workbook lists no sheets");
    int32_t index = 0;
    // Each sheet entry needs a name, a relationship Id that byId holds, and an existing part; a
    // failure at any step fails the whole read.
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element || LocalName(s) != "sheet") continue;
        auto sheet = std::make_shared<SheetModel>();
        sheet->name = AttrText(s, "name");
        if (sheet->name.empty()) throw PackageError("a sheet without a name");
        int64_t id = 0;
        // A sheetId that does not parse does not stop the read.
        ParseUnsigned(AttrText(s, "sheetId", "0"), UINT32_MAX, id);
        sheet->sheetId = static_cast<uint32_t>(id);
        sheet->relId = RelId(s);
        // The relationship attribute is written anew; the others are kept.
        std::string kept;
        for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
            std::string_view an = a.name();
            // Skipped: name, sheetId, and any attribute whose name ends in ":id", whatever its
            // prefix.
            if (an == "name" || an == "sheetId" || (an.size() > 3 && an.substr(an.size() - 3) == ":id")) continue;
            kept += ' ';
            kept += a.name();
            kept += "=\"";
            AppendEscaped(kept, a.value());
            kept += '"';
        }
        sheet->attrs = kept;
        auto rel = byId.find(sheet->relId);
        if (rel == byId.end()) throw PackageError("a sheet without its part");
        sheet->part = Resolve(dir, rel->second.target);
        if (!parts.Has(sheet->part)) throw PackageError("missing part " + sheet->part);
        std::string relsOfSheet = RelsOf(sheet->part);
        // The sheet's own relationships part is taken and kept as bytes.
        if (parts.Has(relsOfSheet)) sheet->rels = parts.Take(relsOfSheet);
        auto sct = book.contentOverrides.find(LowerLatin(sheet->part));
        if (sct != book.contentOverrides.end()) sheet->contentType = sct->second;
        // Only a worksheet relationship is parsed. Any other type keeps the part's bytes as read,
        // together with the relationship type.
        if (EndsWith(rel->second.type, "/worksheet")) {
            sheet->xml = Parse(parts.Take(sheet->part), sheet->part);
            ReadWorksheet(*sheet->xml, *sheet, sst, book);
        } else {
            sheet->kind = SheetKind::Other;
            sheet->relType = rel->second.type;
            sheet->rawPart = parts.Take(sheet->part);
        }
        // fileIndex counts only sheet entries, from 0 in file order.
        sheet->fileIndex = index++;
        // SameName decides whether two names clash, and a clash fails the read.
        for (const auto& other : book.sheets)
            if (SameName(other->name, sheet->name)) throw PackageError("two sheets of one name");
        book.sheets.push_back(sheet);
    }
    if (book.sheets.empty()) throw PackageError("the workbook has no sheets");
    // The list is written anew from the sheets; further lists, which no
    // reader takes, would come before it.
    while (pugi::xml_node list = Child(wb, "sheets")) wb.remove_child(list);
    // A sheet's relationship is written anew with the sheet, whatever its
    // type said (or when it had none).
    std::erase_if(book.workbookRels, [&](const Relationship& r) {
        for (const auto& sheet : book.sheets) {
            // byId.at cannot fail here, since each sheet's relId was found in byId above.
            const Relationship& taken = byId.at(sheet->relId);
            if (r.id == taken.id && r.type == taken.type && r.target == taken.target) return true;
        }
        return false;
    });
    SeparateRelationshipIds(book);
    if (pugi::xml_node views = Child(wb, "bookViews"))
        if (pugi::xml_node view = Child(views, "workbookView")) {
            int64_t active = 0;
            // An activeTab past the last sheet is clamped to it, so 7 with three sheets gives 2;
            // the list is known not to be empty. An unreadable value leaves the first sheet
            // active.
            if (ParseUnsigned(AttrText(view, "activeTab", "0"), INT32_MAX, active))
                book.active = std::min(static_cast<size_t>(active), book.sheets.size() - 1);
        }
    // Default names for sheets added later are numbered after the sheets read: with three sheets,
    // NewSheet tries number 4 first.
    book.sheetCounter = static_cast<int>(book.sheets.size());
}

}  // namespace

std::shared_ptr<BookModel> ReadWorkbookBytes(const std::string& bytes, const std::string& shown) {
    static const char kLegacy[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // Input shorter than eight bytes compares unequal and goes on to be unzipped. Input starting
    // with these eight bytes is refused with a message before any unzipping.
    if (bytes.compare(0, 8, kLegacy, 8) == 0)
        throw AutomationError("'" + shown +
                              "' is a workbook of the old binary format (.xls), which is not read here; "
                              "save it as .xlsx");
    auto book = std::make_shared<BookModel>();
    try {
        PartMap parts = ReadZip(bytes);
        ReadPackage(parts, *book);
        // Parts that nothing read are kept, but only under names a package
        // may give them: another unzip tool would take "../x" or "/x" as a
        // path out of its folder.
        std::erase_if(parts, [](const auto& part) { return !IsPartName(part.first); });
        book->parts = std::move(parts);
    } catch (const PackageError& e) {
        throw AutomationError("'" + shown + "' is damaged or is not a workbook: " + e.what());
    } catch (const std::bad_alloc&) {
        throw AutomationError("'" + shown + "' is too large to open");
    }
    return book;
}

// Checks that the path exists, is a regular file and is no larger than kMaxFile, then reads it
// whole. status takes an error code, so a failing query is reported as a file that could not be
// found rather than thrown.
std::shared_ptr<BookModel> ReadWorkbookFile(const std::string& osPath, const std::string& shown) {
    std::error_code ec;
    auto status = std::filesystem::status(osPath, ec);
    if (!std::filesystem::exists(status)) throw AutomationError("'" + shown + "' could not be found");
    if (!std::filesystem::is_regular_file(status)) throw AutomationError("'" + shown + "' is not a file");
    std::ifstream in(osPath, std::ios::binary);
    if (!in) throw AutomationError("'" + shown + "' could not be read");
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 when the position cannot be read, which is refused.
    if (size < 0) throw AutomationError("'" + shown + "' could not be read");
    if (size > kMaxFile) throw AutomationError("'" + shown + "' is too large to open");
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<size_t>(size), '\0');
    // An empty file reads nothing here and is passed on as it is.
    if (size > 0 && !in.read(bytes.data(), size)) throw AutomationError("'" + shown + "' could not be read");
    return ReadWorkbookBytes(bytes, shown);
}

}  // namespace platform::xlsx
