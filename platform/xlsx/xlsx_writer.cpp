#include "platform/xlsx/xlsx_writer.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/automation/automation_object.h"
#include "platform/files/file_ops.h"
#include "platform/files/whole_file_save.h"
#include "platform/locale/case_tables.h"
#include "platform/xlsx/styles_xml.h"
#include "platform/xlsx/xml_util.h"
#include "platform/zip/package_zip.h"
#include "platform/zip/zip_writer.h"

namespace platform::xlsx {
namespace {

// The room a part drained as it is made keeps: a piece and some more.
constexpr size_t kDrainedRoom = ZipBuilder::kPiece + 64 * 1024;

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kTypeMain = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr const char* kTypeSheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kTypeStyles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr const char* kTypeStrings =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr const char* kTypeRels = "application/vnd.openxmlformats-package.relationships+xml";

std::string RelTarget(const std::string& dir, const std::string& part) {
    if (!dir.empty() && part.compare(0, dir.size(), dir) == 0) return part.substr(dir.size());
    return "/" + part;
}

void AppendNumber(std::string& out, double d) {
    char buf[32];
    auto [e, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    out.append(buf, e);
}

void AppendUInt(std::string& out, uint64_t v) {
    char buf[24];
    auto [e, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, e);
}

// Appends to a string through a pointer: Room(k) makes space for a piece
// of at most k bytes, which the Put calls then copy without checks of
// their own. The string is longer than what was put until Done.
class FastOut {
public:
    // With DRAIN, what was put goes on to it whenever a piece's worth has
    // gathered, and the string holds only what followed.
    explicit FastOut(std::string& s, ZipBuilder* drain = nullptr) : s_(s), n_(s.size()), drain_(drain) {}
    void Room(size_t k) {
        if (n_ + k <= s_.size()) return;
        if (drain_ && n_ >= ZipBuilder::kPiece) {
            drain_->Append(std::string_view(s_.data(), n_));
            n_ = 0;
            if (k <= s_.size()) return;
        }
        // Room reserved beforehand is taken a step at a time, so that the
        // string's filling of new room stays just ahead of the writes while
        // it is in the cache; past it the string grows by half again.
        size_t want = std::max(n_ + k, s_.size() + kStep);
        if (want > s_.capacity())
            want = n_ + k <= s_.capacity() ? s_.capacity() : std::max(n_ + k, s_.capacity() + s_.capacity() / 2);
        s_.resize(want);
    }
    void Put(char c) { s_[n_++] = c; }
    void Put(std::string_view v) {
        std::memcpy(s_.data() + n_, v.data(), v.size());
        n_ += v.size();
    }
    static constexpr size_t kNumberRoom = 32;
    static constexpr size_t kStep = 64 * 1024;
    void PutUInt(uint64_t v) { n_ = static_cast<size_t>(std::to_chars(s_.data() + n_, s_.data() + n_ + 24, v).ptr - s_.data()); }
    void PutNumber(double d) {
        n_ = static_cast<size_t>(std::to_chars(s_.data() + n_, s_.data() + n_ + kNumberRoom, d).ptr - s_.data());
    }
    void Done() { s_.resize(n_); }

private:
    std::string& s_;
    size_t n_;
    ZipBuilder* drain_;
};

// Whether AppendCellText writes TEXT as it is.
bool PlainCellText(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == '_' || c == 0xEF || c == '&' || c == '<' || c == '>')
            return false;
    }
    return true;
}

// The shared strings of the package, each text once.
class StringTable {
public:
    explicit StringTable(const BookModel& book) : book_(book) {}
    uint32_t Of(const Cell& cell) {
        if (cell.rich >= 0 && static_cast<size_t>(cell.rich) < book_.rich.size()) {
            auto [it, fresh] = rich_.try_emplace(cell.rich, static_cast<uint32_t>(items_.size()));
            if (fresh) {
                items_.push_back({true, book_.rich[static_cast<size_t>(cell.rich)]});
                textBytes_ += items_.back().text.size();
            }
            ++count_;
            return it->second;
        }
        ++count_;
        return PlainItem(cell.text);
    }
    // Room for the texts of CELLS more cells, so that the table grows once.
    void Expect(size_t cells) {
        const size_t plain = plainCount_ + cells;
        if (2 * plain > slots_.size()) Rehash(plain);
        items_.reserve(items_.size() + cells);
    }
    // The part's text; with DRAIN, all but its tail go there as made.
    std::string Xml(const std::string& p, ZipBuilder* drain = nullptr) const {
        std::string out = kXmlHead;
        out += '<' + p + "sst xmlns";
        if (!p.empty()) out += ':' + p.substr(0, p.size() - 1);
        out += "=\"" + std::string(kMainNs) + "\" count=\"";
        AppendUInt(out, count_);
        out += "\" uniqueCount=\"";
        AppendUInt(out, items_.size());
        out += "\">";
        const std::string siOpen = '<' + p + "si>", siClose = "</" + p + "si>";
        const std::string tOpen = '<' + p + "t>", tPreserve = '<' + p + "t xml:space=\"preserve\">";
        const std::string tClose = "</" + p + "t>";
        const size_t tags = siOpen.size() + siClose.size() + tPreserve.size() + tClose.size();
        std::string escaped;
        out.reserve(std::min(out.size() + textBytes_ + items_.size() * tags + p.size() + 8, kDrainedRoom));
        FastOut o(out, drain);
        for (const Item& item : items_) {
            std::string_view text = item.text;
            if (!item.rich && !PlainCellText(text)) {
                escaped.clear();
                AppendCellText(escaped, text);
                text = escaped;
            }
            o.Room(tags + text.size());
            o.Put(siOpen);
            if (item.rich) {
                o.Put(text);
            } else {
                o.Put(NeedsPreserve(item.text) ? tPreserve : tOpen);
                o.Put(text);
                o.Put(tClose);
            }
            o.Put(siClose);
        }
        o.Room(p.size() + 8);
        o.Put("</" + p + "sst>");
        o.Done();
        return out;
    }

private:
    struct Item {
        bool rich;
        std::string_view text;
    };
    // The plain texts are found through an open addressing table of item
    // numbers (plus one; 0 is a free slot) with their hashes, at a load
    // of at most one half.
    struct Slot {
        uint32_t hash = 0;
        uint32_t item = 0;
    };
    static uint32_t HashOf(std::string_view text) { return static_cast<uint32_t>(std::hash<std::string_view>{}(text)); }
    uint32_t PlainItem(std::string_view text) {
        if (2 * (plainCount_ + 1) > slots_.size()) Rehash(plainCount_ + 1);
        const uint32_t hash = HashOf(text);
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.item == 0) {
                const auto item = static_cast<uint32_t>(items_.size());
                slot = {hash, item + 1};
                items_.push_back({false, text});
                textBytes_ += text.size();
                ++plainCount_;
                return item;
            }
            if (slot.hash == hash && items_[slot.item - 1].text == text) return slot.item - 1;
        }
    }
    // Room for N plain texts.
    void Rehash(size_t n) {
        size_t size = 16;
        while (size < 2 * n) size *= 2;
        if (size <= slots_.size()) return;
        std::vector<Slot> old(size);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.item == 0) continue;
            size_t i = slot.hash & mask;
            while (slots_[i].item) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    const BookModel& book_;
    std::vector<Slot> slots_;
    size_t plainCount_ = 0;
    std::unordered_map<int32_t, uint32_t> rich_;
    std::vector<Item> items_;
    size_t textBytes_ = 0;  // of the items, as kept
    uint64_t count_ = 0;
};

bool EndsWithRels(const std::string& name) {
    return name.size() > 5 && LowerLatin(name.substr(name.size() - 5)) == ".rels";
}

// The lower-case name a part had as read: where it moved from, or LOW itself.
const std::string& KeptName(const std::map<std::string, std::string>& movedFrom, const std::string& low) {
    auto m = movedFrom.find(low);
    return m == movedFrom.end() ? low : m->second;
}

// The order in which the sheet part and the workbook part hold their
// children.
constexpr const char* kSheetOrder[] = {
    "sheetPr",         "dimension",        "sheetViews",     "sheetFormatPr",   "cols",
    "sheetData",       "sheetCalcPr",      "sheetProtection", "protectedRanges", "scenarios",
    "autoFilter",      "sortState",        "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr",      "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
    "pageMargins",     "pageSetup",        "headerFooter",   "rowBreaks",       "colBreaks",
    "customProperties", "cellWatches",     "ignoredErrors",  "smartTags",       "drawing",
    "legacyDrawing",   "legacyDrawingHF",  "drawingHF",      "picture",         "oleObjects",
    "controls",        "webPublishItems",  "tableParts",     "extLst"};
constexpr const char* kBookOrder[] = {
    "fileVersion",   "fileSharing",    "workbookPr",   "workbookProtection", "bookViews",
    "sheets",        "functionGroups", "externalReferences", "definedNames", "calcPr",
    "oleSize",       "customWorkbookViews", "pivotCaches", "smartTagPr",   "smartTagTypes",
    "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};

// The place of the child NAME in ORDER, or -1 for one the order lacks.
int Rank(std::span<const char* const> order, std::string_view name) {
    for (size_t i = 0; i < order.size(); ++i)
        if (name == order[i]) return static_cast<int>(i);
    return -1;
}

// A generated piece of a part: its rank in the element order and what
// appends it.
struct Piece {
    int rank;
    std::function<void(std::string&)> write;
};

// A piece of fixed text at the place of ELEMENT in ORDER.
Piece Fixed(std::span<const char* const> order, const char* element, std::string xml) {
    return {Rank(order, element), [xml = std::move(xml)](std::string& out) { out += xml; }};
}

// The root element with its children as kept, the generated pieces put in
// at their places in the element order.
void WithGenerated(std::string& out, const pugi::xml_node& root, const std::vector<Piece>& generated,
                   std::span<const char* const> order) {
    out += kXmlHead;
    out += '<';
    out += root.name();
    out += OtherAttrs(root, {});
    out += '>';
    size_t next = 0;
    int last = -1;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element) {
            int r = Rank(order, LocalName(c));
            if (r >= 0) last = r;
            while (next < generated.size() && generated[next].rank < last) generated[next++].write(out);
        }
        out += NodeXml(c);
    }
    while (next < generated.size()) generated[next++].write(out);
    out += "</";
    out += root.name();
    out += '>';
}

std::string Dimension(const SheetModel& sheet) {
    int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    for (const auto& [r, row] : sheet.cells.rows) {
        if (row.cells.empty()) continue;
        if (!r1) r1 = r;
        r2 = r;
        int32_t a = row.cells.begin()->first, b = row.cells.rbegin()->first;
        c1 = c1 ? std::min(c1, a) : a;
        c2 = std::max(c2, b);
    }
    if (!r1) return "A1";
    return RectName({r1, c1, r2, c2});
}

// The sheetData element of a sheet, each cell's text given to STRINGS.
void AppendSheetData(std::string& data, const SheetModel& sheet, const std::string& p, StringTable& strings,
                     ZipBuilder* drain) {
    std::vector<std::string> letters;
    const std::string rowOpen = '<' + p + "row r=\"", rowClose = "</" + p + "row>";
    const std::string cOpen = '<' + p + "c r=\"", cClose = "</" + p + "c>";
    const std::string vOpen = '<' + p + "v>", vClose = "</" + p + "v>";
    const std::string fOpen = '<' + p + "f", fClose = "</" + p + "f>";
    // Room for the fixed parts of a row's or a cell's element, numbers
    // and the tags of its value.
    const size_t fixedRoom = 128 + 8 * p.size();
    std::string rare;  // formulas and texts that need escaping, made first
    FastOut o(data, drain);
    o.Room(p.size() + 12);
    o.Put('<');
    o.Put(p);
    o.Put("sheetData>");
    for (const auto& [r, row] : sheet.cells.rows) {
        if (row.Bare()) continue;
        o.Room(fixedRoom + row.attrs.size());
        o.Put(rowOpen);
        o.PutUInt(static_cast<uint64_t>(r));
        o.Put('"');
        if (row.customFormat) {
            o.Put(" s=\"");
            o.PutUInt(row.style);
            o.Put("\" customFormat=\"1\"");
        }
        if (row.height > 0) {
            o.Put(" ht=\"");
            o.PutNumber(row.height);
            o.Put('"');
        }
        if (row.customHeight) o.Put(" customHeight=\"1\"");
        o.Put(row.attrs);
        if (row.cells.empty()) {
            o.Put("/>");
            continue;
        }
        o.Put('>');
        for (const auto& [c, cell] : row.cells) {
            if (static_cast<size_t>(c) >= letters.size()) letters.resize(static_cast<size_t>(c) + 1);
            std::string& col = letters[static_cast<size_t>(c)];
            if (col.empty()) col = ColumnLetters(c);
            rare.clear();
            if (cell.HasContent() && cell.formula) {
                rare += fOpen;
                rare += cell.formula->attrs;
                if (cell.formula->text.empty()) {
                    rare += "/>";
                } else {
                    rare += '>';
                    AppendEscaped(rare, cell.formula->text);
                    rare += fClose;
                }
            }
            // A formula goes without its result: the book asks the program
            // that opens it to calculate (fullCalcOnLoad), and a result kept
            // from the file may be stale once the cells it reads changed,
            // which readers would show as it is.
            const CellKind kind = cell.formula ? CellKind::Empty : cell.kind;
            // Where an error's text goes into RARE behind the formula.
            const size_t valueAt = rare.size();
            if (kind == CellKind::Error) AppendEscaped(rare, cell.text);
            o.Room(fixedRoom + col.size() + cell.attrs.size() + rare.size());
            o.Put(cOpen);
            o.Put(col);
            o.PutUInt(static_cast<uint64_t>(r));
            o.Put('"');
            if (cell.style) {
                o.Put(" s=\"");
                o.PutUInt(cell.style);
                o.Put('"');
            }
            switch (kind) {
                case CellKind::Text: o.Put(" t=\"s\""); break;
                case CellKind::Bool: o.Put(" t=\"b\""); break;
                case CellKind::Error: o.Put(" t=\"e\""); break;
                default: break;
            }
            o.Put(cell.attrs);
            if (!cell.HasContent()) {
                o.Put("/>");
                continue;
            }
            o.Put('>');
            o.Put(std::string_view(rare).substr(0, valueAt));
            switch (kind) {
                case CellKind::Number:
                    o.Put(vOpen);
                    o.PutNumber(cell.number);
                    o.Put(vClose);
                    break;
                case CellKind::Text:
                    o.Put(vOpen);
                    o.PutUInt(strings.Of(cell));
                    o.Put(vClose);
                    break;
                case CellKind::Bool:
                    o.Put(vOpen);
                    o.Put(cell.number != 0 ? '1' : '0');
                    o.Put(vClose);
                    break;
                case CellKind::Error:
                    o.Put(vOpen);
                    o.Put(std::string_view(rare).substr(valueAt));
                    o.Put(vClose);
                    break;
                default: break;
            }
            o.Put(cClose);
        }
        o.Put(rowClose);
    }
    o.Room(p.size() + 14);
    o.Put("</");
    o.Put(p);
    o.Put("sheetData>");
    o.Done();
}

// The sheet's part; with DRAIN, all but its tail go there as made.
std::string SheetXml(SheetModel& sheet, bool active, StringTable& strings, ZipBuilder* drain) {
    pugi::xml_node root = sheet.xml ? sheet.xml->document_element() : pugi::xml_node();
    const std::string p = root ? Prefix(root) : std::string();
    std::vector<Piece> gen;

    gen.push_back(Fixed(kSheetOrder, "dimension", '<' + p + "dimension ref=\"" + Dimension(sheet) + "\"/>"));
    pugi::xml_node views = root ? Child(root, "sheetViews") : pugi::xml_node();
    if (views) {
        if (pugi::xml_node view = Child(views, "sheetView")) {
            view.remove_attribute("tabSelected");
            if (active) view.append_attribute("tabSelected") = "1";
        }
    } else {
        gen.push_back(Fixed(kSheetOrder, "sheetViews",
                            '<' + p + "sheetViews><" + p + "sheetView" + (active ? " tabSelected=\"1\"" : "") +
                                " workbookViewId=\"0\"/></" + p + "sheetViews>"));
    }
    if (!root)
        gen.push_back(Fixed(kSheetOrder, "sheetFormatPr", '<' + p + "sheetFormatPr defaultRowHeight=\"15\"/>"));

    if (!sheet.cells.cols.empty()) {
        std::string cols = '<' + p + "cols>";
        for (const ColumnSpan& s : sheet.cells.cols) {
            if (s.width == 0 && !s.customWidth && s.style == 0 && s.attrs.empty()) continue;
            cols += '<' + p + "col min=\"";
            AppendUInt(cols, static_cast<uint64_t>(s.min));
            cols += "\" max=\"";
            AppendUInt(cols, static_cast<uint64_t>(s.max));
            cols += '"';
            if (s.width > 0) {
                cols += " width=\"";
                AppendNumber(cols, s.width);
                cols += '"';
            }
            if (s.style) {
                cols += " style=\"";
                AppendUInt(cols, s.style);
                cols += '"';
            }
            if (s.customWidth) cols += " customWidth=\"1\"";
            cols += s.attrs + "/>";
        }
        cols += "</" + p + "cols>";
        if (cols.size() > p.size() * 2 + 14) gen.push_back(Fixed(kSheetOrder, "cols", std::move(cols)));
    }

    size_t cellCount = 0;
    for (const auto& [r, row] : sheet.cells.rows) cellCount += row.cells.size();
    strings.Expect(cellCount);
    gen.push_back({Rank(kSheetOrder, "sheetData"), [&sheet, &strings, &p, cellCount, drain](std::string& out) {
                       const size_t room = out.size() + 64 + sheet.cells.rows.size() * 48 + cellCount * 40;
                       out.reserve(drain ? std::min(room, kDrainedRoom) : room);
                       AppendSheetData(out, sheet, p, strings, drain);
                   }});

    if (!sheet.merges.empty()) {
        std::string m = '<' + p + "mergeCells count=\"" + std::to_string(sheet.merges.size()) + "\">";
        for (const CellRect& rect : sheet.merges) m += '<' + p + "mergeCell ref=\"" + RectName(rect) + "\"/>";
        m += "</" + p + "mergeCells>";
        gen.push_back(Fixed(kSheetOrder, "mergeCells", std::move(m)));
    }
    std::string out;
    if (!root) {
        gen.push_back(Fixed(kSheetOrder, "pageMargins",
                            '<' + p + "pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                                      "header=\"0.3\" footer=\"0.3\"/>"));
        out = kXmlHead;
        out += std::string("<worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
        for (const Piece& piece : gen) piece.write(out);
        out += "</worksheet>";
        return out;
    }
    WithGenerated(out, root, gen, kSheetOrder);
    return out;
}

// The prefix under which the workbook part names the relationships
// namespace, declared when missing.
std::string RelPrefix(pugi::xml_node root) {
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        if (n.substr(0, 6) == "xmlns:" && std::string_view(a.value()) == kRelNs)
            return std::string(n.substr(6)) + ":";
    }
    std::string name = "r";
    while (root.attribute(("xmlns:" + name).c_str())) name += "r";
    root.append_attribute(("xmlns:" + name).c_str()) = kRelNs;
    return name + ":";
}

pugi::xml_node ChildByRank(pugi::xml_node root, const char* local, const std::string& prefix) {
    if (pugi::xml_node n = Child(root, local)) return n;
    int want = Rank(kBookOrder, local);
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && Rank(kBookOrder, LocalName(c)) > want)
            return root.insert_child_before((prefix + local).c_str(), c);
    return root.append_child((prefix + local).c_str());
}

std::string SheetsXml(const BookModel& book, const std::string& p, const std::string& rp) {
    std::string out = '<' + p + "sheets>";
    for (const auto& s : book.sheets) {
        out += '<' + p + "sheet name=\"";
        AppendEscaped(out, s->name);
        out += "\" sheetId=\"" + std::to_string(s->sheetId) + '"' + s->attrs + ' ' + rp + "id=\"" + s->relId + "\"/>";
    }
    out += "</" + p + "sheets>";
    return out;
}

std::string WorkbookXml(BookModel& book) {
    if (!book.workbookXml) {
        std::string out = kXmlHead;
        out += std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
        out += "<bookViews><workbookView activeTab=\"" + std::to_string(book.active) + "\"/></bookViews>";
        out += SheetsXml(book, "", "r:");
        out += "<calcPr fullCalcOnLoad=\"1\"/></workbook>";
        return out;
    }
    pugi::xml_node root = book.workbookXml->document_element();
    std::string p = Prefix(root), rp = RelPrefix(root);
    pugi::xml_node views = ChildByRank(root, "bookViews", p);
    pugi::xml_node view = Child(views, "workbookView");
    if (!view) view = views.append_child((p + "workbookView").c_str());
    view.remove_attribute("activeTab");
    view.append_attribute("activeTab") = static_cast<unsigned>(book.active);
    if (pugi::xml_attribute first = view.attribute("firstSheet"); first && first.as_uint() > book.active)
        first = static_cast<unsigned>(book.active);
    // Nothing here calculates: the program that opens the file next does.
    pugi::xml_node calc = ChildByRank(root, "calcPr", p);
    calc.remove_attribute("fullCalcOnLoad");
    calc.append_attribute("fullCalcOnLoad") = "1";
    // Names that belong to one sheet follow it; those of a deleted sheet go.
    if (pugi::xml_node names = Child(root, "definedNames")) {
        std::vector<pugi::xml_node> gone;
        for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling()) {
            pugi::xml_attribute local = n.attribute("localSheetId");
            if (!local) continue;
            int32_t old = local.as_int(-1), now = -1;
            for (size_t i = 0; i < book.sheets.size(); ++i)
                if (book.sheets[i]->fileIndex == old) now = static_cast<int32_t>(i);
            if (now < 0)
                gone.push_back(n);
            else
                local = now;
        }
        for (pugi::xml_node& n : gone) names.remove_child(n);
    }
    std::string out;
    WithGenerated(out, root, {Fixed(kBookOrder, "sheets", SheetsXml(book, p, rp))}, kBookOrder);
    return out;
}

std::string RelsXml(const std::vector<Relationship>& rels) {
    std::string out = kXmlHead;
    out += std::string("<Relationships xmlns=\"") + kPackageRelNs + "\">";
    for (const Relationship& r : rels) {
        out += "<Relationship Id=\"";
        AppendEscaped(out, r.id);
        out += "\" Type=\"";
        AppendEscaped(out, r.type);
        out += "\" Target=\"";
        AppendEscaped(out, r.target);
        out += '"' + r.attrs + "/>";
    }
    out += "</Relationships>";
    return out;
}

// Whether a relationship of the book may name the part NAME: its file name
// appears in one of the relationship texts kept as read.
bool MayBeNamed(const BookModel& book, const std::string& name) {
    const std::string file = LowerLatin(name.substr(name.rfind('/') + 1));
    auto names = [&](const std::string& rels) { return LowerLatin(rels).find(file) != std::string::npos; };
    for (const auto& [part, data] : book.parts)
        if (EndsWithRels(part) && names(data)) return true;
    for (const auto& s : book.sheets)
        if (names(s->rels)) return true;
    for (const Relationship& r : book.workbookRels)
        if (names(r.target)) return true;
    return false;
}

// The names of the parts the book has, in lower case.
std::set<std::string> PartNames(const BookModel& book) {
    std::set<std::string> used;
    for (const auto& [name, data] : book.parts) used.insert(LowerLatin(name));
    for (const auto& s : book.sheets)
        if (!s->part.empty()) used.insert(LowerLatin(s->part));
    for (const std::string* part : {&book.workbookPart, &book.stylesPart, &book.stringsPart})
        if (!part->empty()) used.insert(LowerLatin(*part));
    return used;
}

// The ids of the workbook part's relationships the book has.
std::set<std::string> RelIds(const BookModel& book) {
    std::set<std::string> ids;
    for (const Relationship& r : book.workbookRels) ids.insert(r.id);
    for (const auto& s : book.sheets)
        if (!s->relId.empty()) ids.insert(s->relId);
    for (const std::string* id : {&book.stylesRelId, &book.stringsRelId})
        if (!id->empty()) ids.insert(*id);
    return ids;
}

// The defaults of the content types as read, and those of relationships
// and XML parts when they are missing.
void AppendDefaults(std::string& ct, const std::vector<std::pair<std::string, std::string>>& defaults) {
    bool hasRels = false, hasXml = false;
    for (const auto& [ext, type] : defaults) {
        hasRels |= LowerLatin(ext) == "rels";
        hasXml |= LowerLatin(ext) == "xml";
        ct += "<Default Extension=\"";
        AppendEscaped(ct, ext);
        ct += "\" ContentType=\"";
        AppendEscaped(ct, type);
        ct += "\"/>";
    }
    if (!hasRels) ct += std::string("<Default Extension=\"rels\" ContentType=\"") + kTypeRels + "\"/>";
    if (!hasXml) ct += "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
}

// One save of a book: the parts made here get their names and
// relationship ids, then each part goes into the container in turn.
class Packager {
public:
    explicit Packager(BookModel& book)
        : book_(book), dir_(DirOf(book.workbookPart)), used_(PartNames(book)), ids_(RelIds(book)), strings_(book) {}

    // The parts go into the container as they are made, the large ones
    // compressed while the next are written; the content types, which
    // name them all, come first and are made last.
    std::string Bytes() {
        NameParts();
        names_.push_back("[Content_Types].xml");
        const size_t contentTypes = zip_.Reserve(names_.back());
        WriteRootRels();
        WriteWorkbook();
        WriteWorkbookRels();
        WriteSheets();
        WriteStyles();
        WriteSharedStrings();
        WriteKeptParts();
        zip_.Fill(contentTypes, ContentTypesXml());
        return zip_.Finish();
    }

private:
    void NameParts();
    std::string NewId();
    std::string NewSheetPart();
    std::string FreshPart(const std::string& stem);
    std::string UsualPart(const std::string& stem);

    void WriteRootRels();
    void WriteWorkbook() { Add(book_.workbookPart, WorkbookXml(book_)); }
    void WriteWorkbookRels();
    void WriteSheets();
    void WriteStyles() { Add(book_.stylesPart, xlsx::WriteStyles(book_.styles)); }
    void WriteSharedStrings() {
        Stream(book_.stringsPart, [&](ZipBuilder* drain) { return strings_.Xml(book_.styles.prefix, drain); });
    }
    void WriteKeptParts();
    std::string ContentTypesXml() const;
    std::map<std::string, std::string> MadeTypes() const;
    const std::string* OverrideOf(const std::map<std::string, std::string>& made, const std::string& name) const;

    void Add(const std::string& name, std::string_view data) {
        names_.push_back(name);
        zip_.Add(name, data);
    }
    // A part that MAKE writes, handing it to the container as it goes.
    template <class F>
    void Stream(const std::string& name, F make) {
        names_.push_back(name);
        zip_.Begin(name);
        zip_.Append(make(&zip_));
        zip_.End();
    }

    BookModel& book_;
    const std::string dir_;       // of the workbook part
    std::set<std::string> used_;  // part names in lower case
    std::set<std::string> ids_;   // relationship ids of the workbook part
    int nextId_ = 1, nextSheet_ = 1;
    // Kept parts moved aside: kept name -> written; lower-case written -> kept.
    std::map<std::string, std::string> movedTo_, movedFrom_;
    StringTable strings_;
    ZipBuilder zip_;
    std::vector<std::string> names_;  // in the container's order
};

void Packager::NameParts() {
    for (const auto& s : book_.sheets) {
        if (s->part.empty()) s->part = NewSheetPart();
        if (s->relId.empty()) s->relId = NewId();
    }
    if (book_.stylesPart.empty()) book_.stylesPart = UsualPart("styles");
    if (book_.stringsPart.empty()) book_.stringsPart = UsualPart("sharedStrings");
    if (book_.stylesRelId.empty()) book_.stylesRelId = NewId();
    if (book_.stringsRelId.empty()) book_.stringsRelId = NewId();
}

std::string Packager::NewId() {
    std::string id;
    do id = "rId" + std::to_string(nextId_++);
    while (ids_.count(id));
    ids_.insert(id);
    return id;
}

// The part of a sheet made here. Its name is not one a kept part has, nor
// the name whose relationships part is kept: that would become the new
// sheet's.
std::string Packager::NewSheetPart() {
    std::string name;
    do name = dir_ + "worksheets/sheet" + std::to_string(nextSheet_++) + ".xml";
    while (used_.count(LowerLatin(name)) || used_.count(LowerLatin(RelsOf(name))));
    used_.insert(LowerLatin(name));
    return name;
}

// A generated part never takes the name of a part kept as read (one that
// nothing refers to may still sit at the usual name).
std::string Packager::FreshPart(const std::string& stem) {
    std::string name = dir_ + stem + ".xml";
    for (int n = 2; used_.count(LowerLatin(name)); ++n) name = dir_ + stem + std::to_string(n) + ".xml";
    used_.insert(LowerLatin(name));
    return name;
}

// Formats and strings made here go to their usual names, where readers
// that do not follow the relationships look for them. A kept part that
// sits there and that no relationship names moves aside to a name of its
// own; one that may be named keeps its place, and the generated part
// takes a fresh name.
std::string Packager::UsualPart(const std::string& stem) {
    const std::string usual = dir_ + stem + ".xml";
    if (used_.insert(LowerLatin(usual)).second) return usual;
    for (const auto& [name, data] : book_.parts) {
        if (LowerLatin(name) != LowerLatin(usual)) continue;
        if (MayBeNamed(book_, name)) break;
        const std::string aside = FreshPart(stem);
        movedTo_[name] = aside;
        movedFrom_[LowerLatin(aside)] = LowerLatin(name);
        return usual;
    }
    return FreshPart(stem);
}

// The package's relationships as read, or one to the workbook part.
void Packager::WriteRootRels() {
    auto kept = book_.parts.find("_rels/.rels");
    if (kept != book_.parts.end())
        Add(kept->first, kept->second);
    else
        Add("_rels/.rels", RelsXml({{"rId1", std::string(kRelBase) + "officeDocument", book_.workbookPart, ""}}));
}

// The workbook part's relationships as read, then those of its sheets,
// formats and strings.
void Packager::WriteWorkbookRels() {
    std::vector<Relationship> rels = book_.workbookRels;
    for (const auto& s : book_.sheets)
        rels.push_back({s->relId, s->kind == SheetKind::Worksheet ? std::string(kRelBase) + "worksheet" : s->relType,
                        RelTarget(dir_, s->part), ""});
    rels.push_back({book_.stylesRelId, std::string(kRelBase) + "styles", RelTarget(dir_, book_.stylesPart), ""});
    rels.push_back(
        {book_.stringsRelId, std::string(kRelBase) + "sharedStrings", RelTarget(dir_, book_.stringsPart), ""});
    Add(RelsOf(book_.workbookPart), RelsXml(rels));
}

// Each sheet's part, followed by its relationships when it has them.
void Packager::WriteSheets() {
    for (size_t i = 0; i < book_.sheets.size(); ++i) {
        SheetModel& s = *book_.sheets[i];
        if (s.kind == SheetKind::Worksheet)
            Stream(s.part, [&](ZipBuilder* drain) { return SheetXml(s, i == book_.active, strings_, drain); });
        else
            Add(s.part, s.rawPart);
        if (!s.rels.empty()) Add(RelsOf(s.part), s.rels);
    }
}

// The parts kept as read, those moved aside under their new names.
void Packager::WriteKeptParts() {
    for (const auto& [name, data] : book_.parts) {
        if (name == "_rels/.rels") continue;  // written first
        auto moved = movedTo_.find(name);
        Add(moved == movedTo_.end() ? name : moved->second, data);
    }
}

// The content types of the parts made here, by lower-case name; a sheet's
// comes last and so stands over another part's of the same name.
std::map<std::string, std::string> Packager::MadeTypes() const {
    std::map<std::string, std::string> types;
    types[LowerLatin(book_.workbookPart)] = book_.workbookContentType.empty() ? kTypeMain : book_.workbookContentType;
    types[LowerLatin(book_.stylesPart)] = kTypeStyles;
    types[LowerLatin(book_.stringsPart)] = kTypeStrings;
    for (const auto& s : book_.sheets) {
        if (s->kind == SheetKind::Worksheet)
            types[LowerLatin(s->part)] = s->contentType.empty() ? kTypeSheet : s->contentType;
        else if (!s->contentType.empty())
            types[LowerLatin(s->part)] = s->contentType;
    }
    return types;
}

// The content type the part NAME is listed with: a made part's, else the
// one it had as read (under the name it was moved from); null for none.
const std::string* Packager::OverrideOf(const std::map<std::string, std::string>& made,
                                        const std::string& name) const {
    const std::string low = LowerLatin(name);
    if (auto t = made.find(low); t != made.end()) return &t->second;
    if (auto o = book_.contentOverrides.find(KeptName(movedFrom_, low)); o != book_.contentOverrides.end())
        return &o->second;
    return nullptr;
}

// The defaults, then an override for every part written that has a type,
// relationship parts aside.
std::string Packager::ContentTypesXml() const {
    const std::map<std::string, std::string> made = MadeTypes();
    std::string ct = kXmlHead;
    ct += std::string("<Types xmlns=\"") + kTypesNs + "\">";
    AppendDefaults(ct, book_.contentDefaults);
    for (size_t i = 1; i < names_.size(); ++i) {  // past the content types' own
        const std::string& name = names_[i];
        if (EndsWithRels(name)) continue;
        const std::string* type = OverrideOf(made, name);
        if (!type) continue;
        ct += "<Override PartName=\"/";
        AppendEscaped(ct, name);
        ct += "\" ContentType=\"";
        AppendEscaped(ct, *type);
        ct += "\"/>";
    }
    ct += "</Types>";
    return ct;
}

}  // namespace

std::string WorkbookBytes(BookModel& book) {
    std::string bytes = Packager(book).Bytes();
    for (size_t i = 0; i < book.sheets.size(); ++i) book.sheets[i]->fileIndex = static_cast<int32_t>(i);
    return bytes;
}

void WriteWorkbookFile(BookModel& book, const std::string& osPath, const std::string& shown) {
    auto fail = [&](const std::string& why) { throw AutomationError("'" + shown + "' could not be written: " + why); };
    std::string bytes;
    try {
        bytes = WorkbookBytes(book);
    } catch (const PackageError& e) {
        fail(e.what());
    }
    if (SaveWholeFile(osPath, bytes, &book.file)) return;
    const int err = errno;
    if (err == EBUSY) fail("the file is in use");
    if (err == EACCES && IsRegularFile(osPath) && !HasWriteBit(osPath)) fail("the file is read-only");
    fail(std::strerror(err));
}

}  // namespace platform::xlsx
