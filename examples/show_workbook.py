#!/usr/bin/python3
"""Prints every cell of a workbook as openpyxl reads it, with its format:
bold, italic, font size, fill colour, alignment and the borders drawn."""
import sys

import openpyxl


def fmt(c):
    parts = []
    if c.font.b:
        parts.append("bold")
    if c.font.i:
        parts.append("italic")
    if c.font.sz and c.font.sz != 10:
        parts.append("size %g" % c.font.sz)
    if c.fill.fill_type:
        color = c.fill.fgColor
        parts.append("fill %s" % (color.indexed if color.type == "indexed" else color.value))
    if c.alignment.horizontal:
        parts.append(c.alignment.horizontal)
    b = c.border
    sides = "".join(n for n, s in (("L", b.left), ("R", b.right), ("T", b.top), ("B", b.bottom)) if s and s.style)
    if sides:
        parts.append("border " + sides + ("" if b.top is None or b.top.style != "double" else " (double top)"))
    return ", ".join(parts)


def main(path):
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        merged = " ".join(str(r) for r in ws.merged_cells.ranges)
        print("sheet %s%s" % (ws.title, ", merged " + merged if merged else ""))
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                f = fmt(c)
                print("  %-4s %-28r %s" % (c.coordinate, c.value, f))


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    main(sys.argv[1])
