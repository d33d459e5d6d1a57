#!/usr/bin/python3
"""Writes a copy of a workbook saved by LibreOffice with four formula cells
added to its sheet as LibreOffice writes them, each with the result it
calculated kept in the file: a number, a text, a Boolean and an error.
The formulas read B3, which holds 12.5.

Made cached_formulas.xlsx by
    python3 make_cached_formulas.py libreoffice_book.xlsx cached_formulas.xlsx
(openpyxl writes no results of formulas, so the cells are added to the
sheet's XML here)."""
import sys
import zipfile

SHEET = "xl/worksheets/sheet1.xml"
ROW2 = ('<c r="C2" s="0" t="b"><f aca="false">B3&gt;1</f><v>1</v></c>'
        '<c r="D2" s="0" t="e"><f aca="false">1/(B3-12.5)</f><v>#DIV/0!</v></c></row>')
ROW3 = ('<c r="C3" s="0" t="n"><f aca="false">SUM(B3)*2</f><v>25</v></c>'
        '<c r="D3" s="0" t="str"><f aca="false">B3&amp;"x"</f><v>12.5x</v></c></row>')


def main(source, target):
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == SHEET:
                xml = data.decode("utf-8")
                rows = xml.split("</row>")
                assert len(rows) == 4, "the sheet has three rows"
                xml = rows[0] + "</row>" + rows[1] + ROW2 + rows[2] + ROW3 + rows[3]
                xml = xml.replace('<dimension ref="A1:B3"/>', '<dimension ref="A1:D3"/>')
                data = xml.encode("utf-8")
            out.writestr(item, data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
