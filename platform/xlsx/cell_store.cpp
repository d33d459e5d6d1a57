/*
 * Keeps a sheet's cells sparse, as a map of rows each holding a map of columns, beside a sorted
 * list of column records that do not overlap. A cell made by Get takes its row's style when the
 * row has a custom format, else the style of the column record covering it. Tidy and Erase remove
 * cells and then any row they leave bare. EmptyPlaceStyles reads the styles of places with no
 * cell, and CoverColumns splits and fills column records so that edits act on whole records.
 */
#include "platform/xlsx/cell_store.h"

#include <algorithm>

namespace platform::xlsx {

const Cell* CellStore::Find(int32_t r, int32_t c) const {
    auto it = rows.find(r);
    if (it == rows.end()) return nullptr;
    auto ct = it->second.cells.find(c);
    return ct == it->second.cells.end() ? nullptr : &ct->second;
}

Cell& CellStore::Get(int32_t r, int32_t c) {
    // A sheet is mostly filled row after row, left to right: the last row
    // and the end of its cells are tried first, which the maps take in
    // constant time.
    Row& row = !rows.empty() && rows.rbegin()->first == r ? rows.rbegin()->second
                                                           : rows.try_emplace(rows.end(), r)->second;
    // Moving the hint back onto a last cell already at column C lets try_emplace find that cell
    // where it stands.
    auto hint = row.cells.end();
    if (!row.cells.empty() && row.cells.rbegin()->first == c) --hint;
    const size_t before = row.cells.size();
    auto it = row.cells.try_emplace(hint, c);
    // A hinted try_emplace returns only the iterator, so a change in size tells a new cell from an
    // existing one. Only a new cell takes the row or column style; an existing cell keeps its own.
    const bool added = row.cells.size() != before;
    if (added) it->second.style = row.customFormat ? row.style : ColumnStyle(c);
    return it->second;
}

// Unlike Erase, keeps a cell that still has a style or attributes.
void CellStore::Tidy(int32_t r, int32_t c) {
    auto it = rows.find(r);
    if (it == rows.end()) return;
    auto ct = it->second.cells.find(c);
    if (ct != it->second.cells.end() && ct->second.Blank()) it->second.cells.erase(ct);
    if (it->second.Bare()) rows.erase(it);
}

void CellStore::Erase(int32_t r, int32_t c) {
    auto it = rows.find(r);
    if (it == rows.end()) return;
    it->second.cells.erase(c);
    if (it->second.Bare()) rows.erase(it);
}

// upper_bound finds the first record starting after C. Because the records are sorted and do not
// overlap, only the record before it can cover C. With records 2..4 and 7..9 and c = 5, the step
// back gives 2..4, and 5 > 4 gives 0.
uint32_t CellStore::ColumnStyle(int32_t c) const {
    auto it = std::upper_bound(cols.begin(), cols.end(), c,
                               [](int32_t v, const ColumnSpan& s) { return v < s.min; });
    if (it == cols.begin()) return 0;
    --it;
    return c <= it->max ? it->style : 0;
}

// Any stretch of a..b that no record covers adds the default 0. With one record 3..4 of style 5
// and a..b = 1..6, columns 1..2 add 0, the record adds 5, and next = 5 <= 6 adds 0 after the loop.
void CellStore::ColumnStyles(int32_t a, int32_t b, std::set<uint32_t>& out) const {
    int32_t next = a;
    for (const ColumnSpan& s : cols) {
        if (s.max < a) continue;
        if (s.min > b) break;
        if (s.min > next) out.insert(0);
        out.insert(s.style);
        next = s.max + 1;
        if (next > b) return;
    }
    if (next <= b) out.insert(0);
}

void CellStore::EmptyPlaceStyles(const CellRect& rc, std::set<uint32_t>& out) const {
    int64_t rowsSeen = 0;
    for (auto it = rows.lower_bound(rc.r1); it != rows.end() && it->first <= rc.r2; ++it) {
        ++rowsSeen;
        const Row& row = it->second;
        // A gap takes the row's style only when the row has a custom format; otherwise its columns
        // decide.
        auto gap = [&](int32_t a, int32_t b) {
            if (a > b) return;
            if (row.customFormat)
                out.insert(row.style);
            else
                ColumnStyles(a, b, out);
        };
        int32_t next = rc.c1;
        for (auto ct = row.cells.lower_bound(rc.c1); ct != row.cells.end() && ct->first <= rc.c2; ++ct) {
            gap(next, ct->first - 1);
            next = ct->first + 1;
        }
        gap(next, rc.c2);
    }
    // Rows inside the range are distinct keys, so seeing fewer than Rows() of them means some rows
    // have no record at all, and their places show the column styles.
    if (rowsSeen < rc.Rows()) ColumnStyles(rc.c1, rc.c2, out);
}

// Rows without cells are skipped. row ends at the largest row that has a cell, and col at the
// largest last column of any row, so the pair may name a place with no cell.
bool CellStore::LastUsed(int32_t& row, int32_t& col) const {
    row = col = 0;
    for (const auto& [r, rec] : rows) {
        if (rec.cells.empty()) continue;
        row = r;
        col = std::max(col, rec.cells.rbegin()->first);
    }
    return row > 0;
}

// A record crossing c1 is split at c1, and what is left is split at c2, so no record straddles
// either edge: 1..10 with c1..c2 = 3..5 becomes 1..2, 3..5 and 6..10.
std::vector<size_t> CellStore::CoverColumns(int32_t c1, int32_t c2) {
    // Split the records that cross c1 or c2.
    std::vector<ColumnSpan> next;
    next.reserve(cols.size() + 3);
    for (const ColumnSpan& s : cols) {
        ColumnSpan part = s;
        if (part.min < c1 && part.max >= c1) {
            ColumnSpan left = part;
            left.max = c1 - 1;
            next.push_back(left);
            part.min = c1;
        }
        if (part.min <= c2 && part.max > c2) {
            ColumnSpan mid = part;
            mid.max = c2;
            next.push_back(mid);
            part.min = c2 + 1;
        }
        next.push_back(part);
    }
    // Fill the gaps inside c1..c2 with plain records.
    std::vector<ColumnSpan> out;
    out.reserve(next.size() + 2);
    // cursor is the first column of c1..c2 not yet covered; a record starting past it leaves a
    // gap, filled with a default record clipped to c2. With one record 4..4 and range 3..5, the
    // result is 3..3, 4..4 and 5..5.
    int32_t cursor = c1;
    for (const ColumnSpan& s : next) {
        if (s.min > cursor && cursor <= c2 && s.min > c1) {
            ColumnSpan gap;
            gap.min = cursor;
            gap.max = std::min(c2, s.min - 1);
            if (gap.min <= gap.max) out.push_back(gap);
        }
        out.push_back(s);
        if (s.max >= cursor) cursor = s.max + 1;
    }
    if (cursor <= c2) {
        ColumnSpan gap;
        gap.min = cursor;
        gap.max = c2;
        out.push_back(gap);
    }
    // Restores the sorted order that cols must keep.
    std::sort(out.begin(), out.end(), [](const ColumnSpan& a, const ColumnSpan& b) { return a.min < b.min; });
    cols = std::move(out);
    // Only the records wholly inside c1..c2 are returned; after the splits and gap records, these
    // cover each column from c1 to c2 exactly once.
    std::vector<size_t> idx;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].min >= c1 && cols[i].max <= c2) idx.push_back(i);
    return idx;
}

}  // namespace platform::xlsx
