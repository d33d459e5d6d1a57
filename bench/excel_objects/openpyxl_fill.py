#!/usr/bin/python3
"""Fills 1,000 rows by 10 columns with numbers one cell at a time with
openpyxl and saves them; prints the seconds this took."""
import sys
import time

import openpyxl


def main(path):
    start = time.perf_counter()
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(1, 1001):
        for c in range(1, 11):
            ws.cell(row=r, column=c, value=r * c)
    wb.save(path)
    print(time.perf_counter() - start)


if __name__ == "__main__":
    main(sys.argv[1])
