// Drawing a tree on its canvas and answering the mouse. The tree's name is
// the first row (row 0); shown, matched nodes follow depth first, each
// group's children 20 pixels right of the group's name. Nothing here
// raises: a missing piece leaves a line in the tree error log and the
// drawing or the click does what it still can, or nothing.
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "foundation/tree/tree_file.h"
#include "foundation/tree/tree_store.h"

namespace {

std::string Num(int64_t V) { return std::to_string(V); }

// Writes a row's text, on the highlight colour when it is the selected row.
void WriteRow(TreeCanvas& Canvas, int32_t X, int32_t Y, const std::string& Text, bool Highlighted) {
    if (Highlighted) Canvas.SetBrushColour(kTreeHighlight);
    Canvas.TextOut(X, Y, Text);
    if (Highlighted) Canvas.SetBrushColour(kTreeWhite);
}

// Runs a drawing or mouse step; an error that escapes it (from a node's
// own handler, a callback or memory) is logged instead of reaching the
// window's event loop.
template <class F>
void Guarded(const std::string& Where, F&& Step) noexcept {
    try {
        Step();
    } catch (const std::exception& e) {
        LogTreeError(Where + "{" + e.what() + "}");
    } catch (...) {
        LogTreeError(Where + "{unknown error}");
    }
}

}  // namespace

void LogTreeError(const std::string& Line) noexcept {
    try {
        WriteTreeErrorLog(Line);
    } catch (...) {
        // The log itself cannot be written: nothing is left to tell.
    }
}

TTree* TreeClass::OwnerTree() const {
    if (auto* tree = dynamic_cast<TTree*>(Parent)) return tree;
    if (auto* group = dynamic_cast<TTreeDir*>(Parent)) return group->OwnerTree();
    return nullptr;
}

TreeCanvas* TreeClass::GetCanvas() const {
    TTree* tree = OwnerTree();
    if (!tree) {
        LogTreeError("[" + Name + "].P_C{Null T_T /\"nil\"}");
        return nullptr;
    }
    return tree->Canvas;
}

void TreeDir::SetExpanded(bool Value) {
    Expanded = Value;
    for (TreeClass* child : Items)
        if (child) child->Shown = Value;
}

int32_t DrawChildRows(TTree& Tree, TreeCanvas& Canvas, const TreeDir& Group, int32_t Height, int32_t X,
                      int32_t& Y, int32_t NextRow, int32_t SelectedRow, int32_t& SelectedX,
                      const std::function<std::string(int32_t X, int32_t Y, int32_t Next)>& EmptySlotLog) {
    for (TreeClass* child : Group.Items) {
        if (!child) {
            if (!EmptySlotLog) continue;
            static const std::string kNull = "ERROR:NULL";
            if (RowVisible(Y, Height)) Canvas.TextOut(X, Y, kNull);
            Y += Canvas.TextHeight(kNull);
            LogTreeError(EmptySlotLog(X, Y, NextRow));
            continue;
        }
        if (!child->Shown || !child->Matched) continue;
        if (child->OnDraw) {
            NextRow = child->OnDraw(Height, X, Y, NextRow, SelectedRow, SelectedX);
            continue;
        }
        child->Row = NextRow++;
        if (RowVisible(Y, Height)) {
            const bool selected = child->Row == SelectedRow;
            if (selected) {
                SelectedX = X;
                Tree.Selected = child;
            }
            WriteRow(Canvas, X, Y, child->Name, selected);
        }
        Y += Tree.LineHeight(Canvas, child->Name);
    }
    return NextRow;
}

int32_t TTree::LineHeight(TreeCanvas& On, const std::string& Text) const {
    int32_t h = On.TextHeight(Text);
    if (h < 1 && EmptyNameTakesRow) h = On.TextHeight("T");
    return h;
}

// TextWidth("T") is half a row only for faces whose "T" is about half as
// wide as it is high; elsewhere the step is half the row itself.
int32_t TTree::ScrollUnit(TreeCanvas& On) const {
    const int32_t t = On.TextWidth("T"), h = On.TextHeight("T");
    if (t >= 1 && std::abs(2 * t - h) <= 1) return t;
    return std::max<int32_t>(1, (h + 1) / 2);
}

int32_t TTreeDir::DrawItem(int32_t Height, int32_t X, int32_t& Y, int32_t DrawRow, int32_t SelectedRow,
                           int32_t& SelectedX) {
    TreeCanvas* canvas = GetCanvas();
    TTree* tree = OwnerTree();
    if (!canvas || !tree) {
        LogTreeError("[" + Name + "].Draw(" + Num(Height) + "," + Num(X) + "," + Num(Y) + "," + Num(DrawRow) +
                     Num(SelectedRow) + "){#Error: not Canvas}");
        return DrawRow;
    }
    if (RowVisible(Y, Height)) {
        // Selection by the row this group had on the screen the user saw.
        const bool selected = Row == SelectedRow;
        if (selected) {
            SelectedX = X;
            tree->Selected = this;
        }
        WriteRow(*canvas, X, Y, Name, selected);
    }
    Y += tree->LineHeight(*canvas, Name);
    Row = DrawRow;
    const int32_t childX = X + 20;
    return DrawChildRows(*tree, *canvas, *this, Height, childX, Y, DrawRow + 1, SelectedRow, SelectedX,
                         [&](int32_t, int32_t y, int32_t next) {
                             return "[" + Name + "].Draw(" + Num(Height) + "," + Num(childX) + "," + Num(y) +
                                    "," + Num(next) + Num(SelectedRow) + "){#Error: Null pointer /\"nil\"}";
                         });
}

void TTree::Change(const std::string& SenderClass) {
    Guarded("[" + Name + "].change(" + SenderClass + ")", [&] {
        if (!Canvas) {
            LogTreeError("[" + Name + "].change(" + SenderClass + "){Not Canvas}");
            return;
        }
        int32_t x = 0, y = 0;
        if (ScrollX)
            x = ScrollX->Position();
        else
            LogTreeError("[" + Name + "].change(" + SenderClass + "){Null sbx /\"nil\"}");
        if (ScrollY)
            y = ScrollY->Position();
        else
            LogTreeError("[" + Name + "].change(" + SenderClass + "){Null sby /\"nil\"}");
        Draw(-x, -(y * ScrollUnit(*Canvas)));
    });
}

void TTree::Draw(int32_t DX, int32_t DY) {
    Guarded("[" + Name + "]._Draw(" + Num(DX) + "," + Num(DY) + ")", [&] { DrawUnguarded(DX, DY); });
}

void TTree::DrawUnguarded(int32_t DX, int32_t DY) {
    if (!Canvas) {
        LogTreeError("[" + Name + "]._Draw(" + Num(DX) + "," + Num(DY) + "){#Error: not Canvas}");
        return;
    }
    if (!HeightRef || !WidthRef) {
        LogTreeError("[" + Name + "]._Draw(" + Num(DX) + "," + Num(DY) + "){#Error: no drawing area}");
        return;
    }
    const int32_t height = *HeightRef, width = *WidthRef;
    Canvas->SetBrushStyle(platform::BrushStyle::Solid);
    Canvas->SetBrushColour(kTreeWhite);
    Canvas->FillRect(0, 0, width, height);
    Selected = nullptr;

    const int32_t shift = DY;
    DX += 2;
    DY += 2;
    if (DY >= -19) {
        const bool selected = SelectedRow == 0;
        if (selected) {
            Selected = this;
            SelectedX = 0;
        }
        WriteRow(*Canvas, DX, DY, Name, selected);
    }
    DY += LineHeight(*Canvas, Name);
    DX += 20;
    Row = 0;
    RowCounter = DrawChildRows(*this, *Canvas, *this, height, DX, DY, 1, SelectedRow, SelectedX,
                               [&](int32_t x, int32_t y, int32_t) {
                                   return "[" + Name + "]._Draw(" + Num(x) + "," + Num(y) +
                                          "){#Error: Null pointer /\"nil\"}";
                               });
    if (ScrollY) {
        // The range ends where the last row's bottom reaches the area's
        // bottom, so that less than one step of blank shows below it; a
        // page is the area less one row.
        const int64_t unit = ScrollUnit(*Canvas);
        const int64_t below = static_cast<int64_t>(DY) - shift - height;
        ScrollY->SetMax(below > 0 ? static_cast<int32_t>((below + unit - 1) / unit) : 0);
        ScrollY->SetPage(static_cast<int32_t>(std::max<int64_t>(1, (height - Canvas->TextHeight("T")) / unit)));
    }
}

void TTree::Refresh() {
    Guarded("[" + Name + "].Refresh", [&] {
        if (OnBeforeDraw) OnBeforeDraw(*this);
        Change("TTree");
        if (OnAfterDraw) OnAfterDraw(*this);
    });
}

void TTree::ToggleSelected() {
    Guarded("[" + Name + "].ToggleSelected", [&] {
        if (auto* group = dynamic_cast<TreeDir*>(Selected)) group->SetExpanded(!group->Expanded);
    });
}

// The view is moved up by one scroll unit per step, and rows
// start 2 pixels below the top of the content; the row under Y follows
// from both.
bool TTree::RowAt(int32_t Y, int32_t& HitRow, int32_t& VisibleRow) {
    if (!ScrollY) {
        LogTreeError("[" + Name + "].MouseUp(" + Num(Y) + "){Null sby /\"nil\"}");
        return false;
    }
    const int64_t h = Canvas->TextHeight("T");
    if (h < 1) return false;
    const int64_t shift = static_cast<int64_t>(ScrollY->Position()) * ScrollUnit(*Canvas);
    const int64_t content = static_cast<int64_t>(Y) - 2 + shift;
    if (content < 0) {
        HitRow = -1;
        VisibleRow = -1;
        return true;
    }
    HitRow = static_cast<int32_t>(content / h);
    VisibleRow = static_cast<int32_t>(HitRow - (shift > 0 ? shift / h : 0));
    return true;
}

void TTree::MouseUp(int32_t X, int32_t Y) {
    Guarded("[" + Name + "].MouseUp(" + Num(X) + "," + Num(Y) + ")", [&] {
        if (!Canvas) {
            LogTreeError("[" + Name + "].MouseUp(" + Num(X) + "," + Num(Y) + "){Not Canvas}");
            return;
        }
        int32_t hit, visible;
        if (!RowAt(Y, hit, visible)) return;
        SelectedRow = hit;
        Refresh();
    });
}

void TTree::Click(int32_t X, int32_t Y) {
    Guarded("[" + Name + "].Click(" + Num(X) + "," + Num(Y) + ")", [&] {
        if (!Canvas) {
            LogTreeError("[" + Name + "].Click(" + Num(X) + "," + Num(Y) + "){Not Canvas}");
            return;
        }
        int32_t hit, visible;
        if (!RowAt(Y, hit, visible)) return;
        SelectedRow = hit;
        Refresh();
        if (!Selected) {
            SelectedRow = -1;
            return;
        }
        const int32_t dx = X - SelectedX;
        if (X > SelectedX || Selected->IsExpanderHit(dx)) {
            Selected->ClickAt(dx, visible);
            Refresh();
        }
    });
}

void TTree::MouseWheel(int32_t Delta) {
    Guarded("[" + Name + "].MouseWheel(" + Num(Delta) + ")", [&] {
        if (!ScrollY || Delta == 0) return;
        const int32_t pos = ScrollY->Position();
        int32_t next = Delta > 0 ? pos - 1 : pos + 1;
        if (next < 0) next = 0;
        if (next > ScrollY->Max()) next = ScrollY->Max();
        if (next != pos) ScrollY->SetPosition(next);
    });
}
