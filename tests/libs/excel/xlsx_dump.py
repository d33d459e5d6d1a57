#!/usr/bin/python3
"""Describes a workbook as openpyxl reads it: one "key=value" line per fact,
keys such as "Sheet!B5.value" or "Sheet.merges"; a formula cell's result as
the file keeps it is "Sheet!B5.cached"."""
import re
import sys
import zipfile

import openpyxl


def esc(s):
    out = []
    for ch in s:
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def color(c):
    if c is None:
        return "none"
    if c.type == "indexed":
        return "indexed:%d" % c.indexed
    if c.type == "rgb":
        return "rgb:%s" % c.rgb
    if c.type == "theme":
        return "theme:%d:%g" % (c.theme, c.tint)
    return str(c.type)


def side(s):
    if s is None:
        return "None/-"
    return "%s/%s" % (s.style, color(s.color) if s.style else "-")


def calc_on_load(path):
    """The fullCalcOnLoad attribute as the workbook part has it (openpyxl
    reads a missing one as true)."""
    with zipfile.ZipFile(path) as z:
        if "xl/workbook.xml" not in z.namelist():
            return "-"
        m = re.search(r'<(?:\w+:)?calcPr\b[^>]*\bfullCalcOnLoad="([^"]*)"', z.read("xl/workbook.xml").decode("utf-8"))
        return m.group(1) if m else "-"


def main(path):
    wb = openpyxl.load_workbook(path)
    results = openpyxl.load_workbook(path, data_only=True)
    out = sys.stdout
    out.write("sheets=%s\n" % "|".join(wb.sheetnames))
    out.write("calc.fullCalcOnLoad=%s\n" % calc_on_load(path))
    out.write("active=%s\n" % wb.active.title)
    for dn in sorted(wb.defined_names.definedName, key=lambda d: d.name):
        out.write("defined.%s=%s|%s\n" % (dn.name, dn.attr_text, dn.localSheetId))
    for ws in wb.worksheets:
        t = ws.title
        out.write("%s.merges=%s\n" % (t, " ".join(sorted(str(r) for r in ws.merged_cells.ranges))))
        out.write("%s.freeze=%s\n" % (t, ws.freeze_panes))
        for key, dim in sorted(ws.column_dimensions.items()):
            if dim.customWidth or dim.width:
                out.write("%s.width.%s=%g\n" % (t, key, dim.width))
        for key, dim in sorted(ws.row_dimensions.items()):
            if dim.ht:
                out.write("%s.height.%d=%g\n" % (t, key, dim.ht))
        for dv in ws.data_validations.dataValidation:
            out.write("%s.validation.%s=%s|%s\n" % (t, dv.sqref, dv.type, dv.formula1))
        for cf in ws.conditional_formatting:
            rules = ",".join("%s:%s:%s" % (r.type, r.operator, r.formula) for r in cf.rules)
            out.write("%s.conditional.%s=%s\n" % (t, cf.sqref, rules))
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                k = "%s!%s" % (t, c.coordinate)
                v = c.value
                out.write("%s.value=%s:%s\n" % (k, type(v).__name__, esc(str(v)) if v is not None else ""))
                if c.data_type == "f":
                    r = results[t][c.coordinate].value
                    out.write("%s.cached=%s:%s\n" % (k, type(r).__name__, esc(str(r)) if r is not None else ""))
                out.write("%s.numfmt=%s\n" % (k, c.number_format))
                f = c.font
                out.write("%s.font=%s|%s|b=%s|i=%s|s=%s|u=%s|%s\n"
                          % (k, f.name, f.sz, bool(f.b), bool(f.i), bool(f.strike), f.u, color(f.color)))
                out.write("%s.fill=%s|%s\n" % (k, c.fill.fill_type, color(c.fill.fgColor) if c.fill.fill_type else "-"))
                b = c.border
                out.write("%s.border=l:%s r:%s t:%s b:%s d:%s up=%s down=%s\n"
                          % (k, side(b.left), side(b.right), side(b.top), side(b.bottom), side(b.diagonal),
                             bool(b.diagonalUp), bool(b.diagonalDown)))
                a = c.alignment
                out.write("%s.align=%s|%s|wrap=%s\n" % (k, a.horizontal, a.vertical, bool(a.wrap_text)))
                if c.comment is not None:
                    out.write("%s.comment=%s\n" % (k, esc(c.comment.text)))


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    main(sys.argv[1])
