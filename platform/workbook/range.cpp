// Ranges and what hangs off them: fonts, fills and borders.
#include <algorithm>
#include <cmath>

#include "platform/workbook/object_support.h"
#include "platform/workbook/objects.h"

namespace platform::xlsx {
namespace {

// Wraps an automation object as a Variant. Each member that returns a sub-object builds its result
// through this.
Variant Obj(std::shared_ptr<AutomationObject> o) { return Variant::FromObject(std::move(o)); }

// Fails for any sheet kind other than Worksheet, so Range and Cells stop before parsing their
// arguments.
void CheckCells(const SheetModel& sh) {
    if (sh.kind != SheetKind::Worksheet) Fail("This sheet has no cells");
}

// Takes either a Range object, which is checked live and must be on the same sheet, or any value
// that converts to address text. An object that is not a range fails with a type mismatch.
CellRect RectOf(const std::shared_ptr<SheetModel>& sh, const Variant& arg) {
    if (arg.Kind() == VarKind::Object) {
        auto r = std::dynamic_pointer_cast<RangeObject>(arg.ObjectValue());
        if (!r) Fail(kTypeMismatch);
        r->Target().Check();
        if (r->Target().sheet != sh) Fail("The cells given for a range belong to another sheet");
        return r->Target().rect;
    }
    std::string text = ToText(arg);
    auto rect = ParseAddress(text);
    if (!rect) Fail("'" + text + "' is not a cell address");
    return *rect;
}

template <class F>
Variant ReadProp(const RangeTarget& t, F prop) {
    return ReadFormat(*t.book, *t.sheet, t.rect, prop);
}

void Edit(const RangeTarget& t, const FormatEdit& e) { EditFormat(*t.book, *t.sheet, t.rect, e); }

// Returns the value only if it equals one of the allowed constants. Otherwise it fails with the
// member's name, for example "Unable to set the VerticalAlignment property".
int32_t Checked(const Variant& v, std::initializer_list<int32_t> allowed, std::string_view member) {
    int64_t x = ToInteger(v);
    for (int32_t a : allowed)
        if (x == a) return a;
    Fail("Unable to set the " + std::string(member) + " property");
}

// Only palette indices 1..56 pass. Callers accept Automatic or None separately.
bool IsColorIndex(int64_t i) { return i >= 1 && i <= 56; }

}  // namespace

// Every Dispatch calls this first, so an object kept after its book closed or its sheet was
// deleted fails on any use.
void RangeTarget::Check() const {
    state->Check();
    if (book->closed) Fail("The workbook has been closed");
    if (sheet->deleted) Fail("The sheet has been deleted");
}

// With two arguments the result is the Union of both rectangles, each parsed or taken from a Range
// on the same sheet.
CellRect SheetRange(const std::shared_ptr<SheetModel>& sh, std::span<const Variant> args) {
    ArgCount(args, 1, 2);
    CheckCells(*sh);
    CellRect rect = RectOf(sh, args[0]);
    if (args.size() == 2) rect = Union(rect, RectOf(sh, args[1]));
    return rect;
}

// With no arguments the result is the whole sheet. The column may be given as a number or as a
// string that ColumnNumber converts.
CellRect SheetCells(const SheetModel& sh, std::span<const Variant> args) {
    CheckCells(sh);
    if (args.empty()) return {1, 1, kMaxRows, kMaxCols};
    ArgCount(args, 2, 2);
    int64_t row = ToInteger(args[0]);
    int64_t col = args[1].Kind() == VarKind::String ? ColumnNumber(args[1].StringValue()) : ToInteger(args[1]);
    // Bounds are checked in 64 bits before the narrowing casts.
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols) Fail("There is no cell at that row and column");
    int32_t r = static_cast<int32_t>(row), c = static_cast<int32_t>(col);
    return {r, c, r, c};
}

// Only Value and the two alignment members accept Put. Every member below the ReadOnly check
// rejects an assignment.
Variant RangeObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    t_.Check();
    SheetModel& sheet = *t_.sheet;
    BookModel& book = *t_.book;
    if (SameMember(m, "Value")) {
        if (kind == CallKind::Put) {
            ArgCount(args, 1, 1);
            SetRangeValue(book, sheet, t_.rect, args[0]);
            return Variant();
        }
        ArgCount(args, 0, 0);
        return RangeValue(book, sheet, t_.rect);
    }
    if (SameMember(m, "HorizontalAlignment") || SameMember(m, "VerticalAlignment")) {
        bool horizontal = SameMember(m, "HorizontalAlignment");
        if (kind == CallKind::Put) {
            ArgCount(args, 1, 1);
            int32_t v = horizontal ? Checked(args[0],
                                             {xl::General, xl::Left, xl::Center, xl::Right, xl::Fill, xl::Justify,
                                              xl::CenterAcrossSelection, xl::Distributed},
                                             m)
                                   : Checked(args[0], {xl::Top, xl::Center, xl::Bottom, xl::Justify, xl::Distributed}, m);
            // Sets applyAlignment as well, so the stored alignment takes effect for the edited
            // format.
            Edit(t_, [&](CellFormat& f, StyleTable&) {
                (horizontal ? f.align.horizontal : f.align.vertical) = v;
                f.applyAlignment = true;
            });
            return Variant();
        }
        ArgCount(args, 0, 0);
        return ReadProp(t_, [&](const CellFormat& f) {
            return Int(horizontal ? f.align.horizontal : f.align.vertical);
        });
    }
    if (kind == CallKind::Put) ReadOnly(m);
    if (SameMember(m, "Select")) {
        ArgCount(args, 0, 0);
        // Selecting also makes this sheet the book's active one, by its index in book.sheets, and
        // activates the book.
        sheet.selection = t_.rect;
        auto it = std::find(book.sheets.begin(), book.sheets.end(), t_.sheet);
        book.active = static_cast<size_t>(it - book.sheets.begin());
        t_.state->Activate(t_.book);
        return Variant();
    }
    if (SameMember(m, "SpecialCells")) {
        ArgCount(args, 1, 2);
        // Only kind 11 is accepted. The result is the sheet's last used cell, and the optional
        // second argument is ignored.
        if (ToInteger(args[0]) != 11) Fail("No cells were found of that kind");
        RangeTarget last = t_;
        last.rect = LastCell(sheet);
        return Obj(std::make_shared<RangeObject>(last));
    }
    if (SameMember(m, "Row")) {
        ArgCount(args, 0, 0);
        return Int(t_.rect.r1);
    }
    if (SameMember(m, "Column")) {
        ArgCount(args, 0, 0);
        return Int(t_.rect.c1);
    }
    if (SameMember(m, "ClearContents")) {
        ArgCount(args, 0, 0);
        ClearContents(sheet, t_.rect);
        return Variant();
    }
    if (SameMember(m, "Copy") || SameMember(m, "Cut")) {
        ArgCount(args, 0, 0);
        // The snapshot goes to the shared state. The sheet changes only when the clip is pasted.
        t_.state->clip = CopyCells(t_.book, t_.sheet, t_.rect, SameMember(m, "Cut"));
        return Variant();
    }
    if (SameMember(m, "Font")) {
        ArgCount(args, 0, 0);
        return Obj(std::make_shared<FontObject>(t_));
    }
    if (SameMember(m, "Interior")) {
        ArgCount(args, 0, 0);
        return Obj(std::make_shared<InteriorObject>(t_));
    }
    if (SameMember(m, "Borders")) {
        ArgCount(args, 1, 1);
        int64_t i = ToInteger(args[0]);
        // The range 5..12 is the set of indices that BorderCells maps to an edge.
        if (i < 5 || i > 12) Fail(kBadIndex);
        return Obj(std::make_shared<BorderObject>(t_, static_cast<int32_t>(i)));
    }
    if (SameMember(m, "Merge")) {
        ArgCount(args, 0, 0);
        Merge(sheet, t_.rect);
        return Variant();
    }
    if (SameMember(m, "UnMerge")) {
        ArgCount(args, 0, 0);
        UnMerge(sheet, t_.rect);
        return Variant();
    }
    UnknownMember(m);
}

Variant FontObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    t_.Check();
    const StyleTable& styles = t_.book->styles;
    // read and edit capture args and the style table once. Put's argument count is checked before
    // the member is matched.
    auto read = [&](auto prop) {
        ArgCount(args, 0, 0);
        return ReadProp(t_, [&](const CellFormat& f) { return prop(styles.FontOf(f)); });
    };
    auto edit = [&](auto change) {
        // The cell's font is copied, changed and interned with AddFont. The format then points at
        // the returned id, so fonts shared by other formats are untouched.
        Edit(t_, [&](CellFormat& f, StyleTable& t) {
            Font font = t.FontOf(f);
            change(font);
            f.font = t.AddFont(font);
            f.applyFont = true;
        });
        return Variant();
    };
    bool put = kind == CallKind::Put;
    if (put) ArgCount(args, 1, 1);
    if (SameMember(m, "Bold") || SameMember(m, "Italic") || SameMember(m, "Strikethrough")) {
        // A member pointer lets the three flags share one get and set path.
        auto field = SameMember(m, "Bold") ? &Font::bold : SameMember(m, "Italic") ? &Font::italic : &Font::strike;
        if (put) {
            bool v = ToBool(args[0]);
            return edit([&](Font& f) { f.*field = v; });
        }
        return read([&](const Font& f) { return Variant::FromBool(f.*field); });
    }
    if (SameMember(m, "Name")) {
        if (put) {
            // Names are stored as UTF-8 and converted back with To1251 when read. An empty name is
            // refused.
            std::string name = ToUtf8(ToText(args[0]));
            if (name.empty()) Fail("Unable to set the Name property");
            return edit([&](Font& f) { f.name = name; });
        }
        return read([&](const Font& f) { return Variant::FromString(To1251(f.name)); });
    }
    if (SameMember(m, "Size")) {
        if (put) {
            double size = ToNumber(args[0]);
            // The negated test also rejects NaN, since NaN fails both comparisons.
            if (!(size >= 1 && size <= 409)) Fail("Unable to set the Size property");
            return edit([&](Font& f) { f.size = size; });
        }
        return read([&](const Font& f) { return Variant::FromDouble(f.size); });
    }
    if (SameMember(m, "ColorIndex")) {
        if (put) {
            int64_t i = ToInteger(args[0]);
            if (!IsColorIndex(i) && i != xl::Automatic) Fail("Unable to set the ColorIndex property");
            return edit([&](Font& f) {
                // Automatic is stored as a default Color. Reads map it back through ColorIndex
                // with Automatic as the fallback.
                f.color = i == xl::Automatic ? Color{} : StyleTable::FromColorIndex(static_cast<int32_t>(i));
            });
        }
        return read([&](const Font& f) { return Int(styles.ColorIndex(f.color, xl::Automatic)); });
    }
    if (SameMember(m, "Underline")) {
        if (put) {
            int32_t u = Checked(args[0],
                                {xl::None, xl::UnderlineSingle, xl::UnderlineDouble, xl::UnderlineSingleAccounting,
                                 xl::UnderlineDoubleAccounting},
                                m);
            return edit([&](Font& f) { f.underline = u; });
        }
        return read([&](const Font& f) { return Int(f.underline); });
    }
    UnknownMember(m);
}

Variant InteriorObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    t_.Check();
    // ColorIndex is the only member.
    if (!SameMember(m, "ColorIndex")) UnknownMember(m);
    const StyleTable& styles = t_.book->styles;
    if (kind == CallKind::Put) {
        ArgCount(args, 1, 1);
        int64_t i = ToInteger(args[0]);
        if (!IsColorIndex(i) && i != xl::None && i != xl::Automatic) Fail("Unable to set the ColorIndex property");
        // None and Automatic both leave a default Fill. Only a palette index builds a solid fill.
        Fill fill;
        if (IsColorIndex(i)) {
            fill.pattern = "solid";
            fill.fg = StyleTable::FromColorIndex(static_cast<int32_t>(i));
            fill.bg.kind = Color::Indexed;
            fill.bg.value = 64;
        }
        Edit(t_, [&](CellFormat& f, StyleTable& t) {
            f.fill = t.AddFill(fill);
            f.applyFill = true;
        });
        return Variant();
    }
    ArgCount(args, 0, 0);
    return ReadProp(t_, [&](const CellFormat& f) {
        const Fill& fill = styles.FillOf(f);
        // A fill with raw data reads as Automatic. An empty "none" pattern reads as None.
        // Otherwise the foreground colour is mapped to an index.
        if (fill.raw.empty() && fill.pattern == "none") return Int(xl::None);
        if (!fill.raw.empty()) return Int(xl::Automatic);
        return Int(styles.ColorIndex(fill.fg, xl::Automatic));
    });
}

namespace {

// A diagonal is reported only when that direction's flag is set, since both diagonals share one
// stored line.
BorderLine LineOf(const Border& b, char side, int32_t index) {
    switch (side) {
        case 'l': return b.left;
        case 'r': return b.right;
        case 't': return b.top;
        case 'b': return b.bottom;
        default: return (index == 5 ? b.diagonalDown : b.diagonalUp) ? b.diagonal : BorderLine{};
    }
}

template <class F>
void EditLine(Border& b, char side, int32_t index, F change) {
    switch (side) {
        case 'l': change(b.left); return;
        case 'r': change(b.right); return;
        case 't': change(b.top); return;
        case 'b': change(b.bottom); return;
        default: break;
    }
    // Both diagonals share one line in the file.
    bool& mine = index == 5 ? b.diagonalDown : b.diagonalUp;
    bool other = index == 5 ? b.diagonalUp : b.diagonalDown;
    BorderLine line = mine ? b.diagonal : BorderLine{};
    change(line);
    mine = line.style != xl::None;
    if (mine)
        b.diagonal = line;
    else if (!other)
        b.diagonal = BorderLine{};
}

}  // namespace

// The argument count is checked before the member name, so a wrong count fails first.
Variant BorderObject::Dispatch(std::string_view m, CallKind kind, std::span<const Variant> args) {
    t_.Check();
    const StyleTable& styles = t_.book->styles;
    bool put = kind == CallKind::Put;
    ArgCount(args, put ? 1 : 0, put ? 1 : 0);
    int which = SameMember(m, "LineStyle") ? 0 : SameMember(m, "Weight") ? 1 : SameMember(m, "ColorIndex") ? 2 : -1;
    if (which < 0) UnknownMember(m);
    CellRect cells;
    char side;
    bool any = BorderCells(t_.rect, index_, cells, side);
    if (!put) {
        auto value = [&](const BorderLine& l) {
            if (which == 0) return Int(l.style);
            // With no line drawn, Weight reads as Thin and ColorIndex reads as None.
            if (l.style == xl::None) return Int(which == 1 ? xl::Thin : xl::None);
            return Int(which == 1 ? l.weight : styles.ColorIndex(l.color, xl::Automatic));
        };
        // An inside edge of a single row or column has no cells. It reads as an empty line, and a
        // Put on it does nothing.
        if (!any) return value(BorderLine{});
        return ReadFormat(*t_.book, *t_.sheet, cells, [&](const CellFormat& f) {
            return value(LineOf(styles.BorderOf(f), side, index_));
        });
    }
    std::function<void(BorderLine&)> change;
    if (which == 0) {
        int32_t v = Checked(args[0],
                            {xl::Continuous, xl::Dash, xl::DashDot, xl::DashDotDot, xl::Dot, xl::Double,
                             xl::SlantDashDot, xl::None},
                            m);
        change = [v](BorderLine& l) {
            if (v == xl::None)
                l = BorderLine{};
            else
                l.style = v;
        };
    } else if (which == 1) {
        int32_t w = Checked(args[0], {xl::Hairline, xl::Thin, xl::Medium, xl::Thick}, m);
        change = [w](BorderLine& l) {
            l.weight = w;
            if (l.style == xl::None) l.style = xl::Continuous;  // a weight draws a line
        };
    } else {
        int64_t i = ToInteger(args[0]);
        if (!IsColorIndex(i) && i != xl::Automatic && i != xl::None) Fail("Unable to set the ColorIndex property");
        change = [i](BorderLine& l) {
            if (i == xl::None) {
                l = BorderLine{};
                return;
            }
            l.color = i == xl::Automatic ? Color{} : StyleTable::FromColorIndex(static_cast<int32_t>(i));
            if (l.style == xl::None) l.style = xl::Continuous;  // a colour draws a line
        };
    }
    if (!any) return Variant();
    int32_t index = index_;
    // Each distinct format is edited once through EditFormat's memo, and the changed Border is
    // interned with AddBorder.
    EditFormat(*t_.book, *t_.sheet, cells, [&](CellFormat& f, StyleTable& t) {
        Border b = t.BorderOf(f);
        EditLine(b, side, index, change);
        f.border = t.AddBorder(b);
        f.applyBorder = true;
    });
    return Variant();
}

}  // namespace platform::xlsx
