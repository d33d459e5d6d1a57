# The peer of the main job benchmark: the report of examples/main_job.script
# done with dbfread, sqlite3 and openpyxl in the folder given, the same
# cells and formats; prints the revenue total and the seconds the work took
# (read, query, fill and save), without the interpreter's start.
import sqlite3
import sys
import time

import dbfread
import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

start = time.perf_counter()
folder = sys.argv[1]
year, kv = 2024, 4
directory = {int(r["EKOD"]): (r["REGION"].strip(), int(r["STAFF"]))
             for r in dbfread.DBF(folder + "/enterprises.dbf", encoding="cp866")}
db = sqlite3.connect(folder + "/main_job.db")
firms = db.execute("SELECT firms.ekod, firms.name_full, figures.revenue, figures.wages"
                   " FROM firms JOIN figures ON figures.ekod = firms.ekod"
                   " WHERE figures.year = ? AND figures.quarter = ? ORDER BY firms.ekod", (year, kv)).fetchall()
db.close()

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "%d квартал %d" % (kv, year)
sheet["A1"] = "Показатели предприятий за %d квартал %d года" % (kv, year)
sheet.merge_cells("A1:H1")
sheet["A1"].font = Font(bold=True, size=14)
sheet["A1"].alignment = Alignment(horizontal="center")
heads = ["№", "ЕКОД", "Предприятие", "Район", "Численность", "Выручка, тыс. руб.",
         "Фонд оплаты труда, тыс. руб.", "Средняя зарплата, руб. в месяц"]
yellow = PatternFill("solid", fgColor="FFFF00")
for col, text in enumerate(heads, 1):
    cell = sheet.cell(2, col, text)
    cell.font = Font(bold=True)
    cell.fill = yellow
    cell.alignment = Alignment(horizontal="center")

row = 3
people, revenue, wages = 0, 0.0, 0.0
for ekod, name, rev, wage in firms:
    region, n = directory[ekod]
    sheet.append([row - 2, ekod, name, region, n, rev, wage, int(wage * 1000 / n / 3 + 0.5)])
    people += n
    revenue += rev
    wages += wage
    row += 1
sheet.cell(row, 4, "Итого")
sheet.cell(row, 5, people)
sheet.cell(row, 6, revenue)
sheet.cell(row, 7, wages)
sheet.cell(row, 8, int(wages * 1000 / people / 3 + 0.5))
for col in range(4, 9):
    sheet.cell(row, col).font = Font(bold=True)

thin = Side(style="thin")
double = Side(style="double")
for cells in sheet.iter_rows(min_row=2, max_row=row, max_col=8):
    for cell in cells:
        top = double if cell.row == row else thin
        cell.border = Border(left=thin, right=thin, top=top, bottom=thin)
book.save(folder + "/peer.xlsx")
print(revenue, time.perf_counter() - start)
