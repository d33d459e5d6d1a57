#!/usr/bin/python3
"""Fills 1,000 rows by 100 columns (numbers in even columns, texts in odd
ones) with openpyxl and saves them; prints the seconds this took."""
import sys
import time

import openpyxl


def main(path):
    start = time.perf_counter()
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(1, 1001):
        for c in range(1, 101):
            if c % 2 == 0:
                ws.cell(row=r, column=c, value=r * c * 0.5)
            else:
                ws.cell(row=r, column=c, value="Текст %d" % (r * 100 + c))
    wb.save(path)
    print(time.perf_counter() - start)


if __name__ == "__main__":
    main(sys.argv[1])
