#!/usr/bin/python3
"""Prints the cells of a workbook as openpyxl reads them, one
"Sheet!A1=type:value" line per cell with a value."""
import sys

import openpyxl


def main(path):
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    sys.stdout.write("%s!%s=%s:%s\n" % (ws.title, c.coordinate, type(c.value).__name__, c.value))


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    main(sys.argv[1])
