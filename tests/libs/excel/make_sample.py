#!/usr/bin/python3
"""Writes a workbook with openpyxl: formulas, widths and heights, number
formats, fonts, fills, borders, merges, a defined name, frozen panes, a
comment, a validation list and a conditional format, on two sheets."""
import datetime
import sys

import openpyxl
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation


def main(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Отчёт"
    ws["A1"] = "Наименование"
    ws["A1"].font = Font(name="Times New Roman", size=12, bold=True, color="FF0000FF")
    ws["A1"].fill = PatternFill("solid", fgColor="FFFFCC00")
    thin = Side(style="thin", color="FF000000")
    ws["A1"].border = Border(left=thin, right=thin, top=thin, bottom=Side(style="medium"))
    ws["A1"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
    ws["A1"].comment = Comment("Заметка", "author")
    for row, value in ((2, 1250.5), (3, 17), (4, 0.25)):
        ws.cell(row=row, column=2, value=value).number_format = "# ##0.00"
    ws["B4"].number_format = "0.00%"
    ws["B5"] = "=SUM(B2:B4)"
    ws["C5"] = "=B5*2"
    ws["D2"] = datetime.datetime(2024, 2, 29)
    ws["D2"].number_format = "DD.MM.YYYY"
    ws["E2"] = True
    ws["A7"] = "Итого"
    ws.merge_cells("A7:C8")
    ws.column_dimensions["A"].width = 30
    ws.column_dimensions["B"].width = 15.5
    ws.row_dimensions[3].height = 25
    ws.freeze_panes = "A2"
    dv = DataValidation(type="list", formula1='"да,нет"')
    dv.add("F2:F10")
    ws.add_data_validation(dv)
    ws.conditional_formatting.add("B2:B4", CellIsRule(operator="greaterThan", formula=["100"],
                                                      font=Font(color="FFFF0000")))
    wb.defined_names.append(DefinedName("Итог", attr_text="'Отчёт'!$B$5"))
    second = wb.create_sheet("Data")
    second["A1"] = "  отступ"
    second["A2"] = "строка\nвторая"
    second["B1"] = -3
    second["B2"] = 1e-7
    second["C1"] = "=Отчёт!B5+1"
    wb.save(path)


if __name__ == "__main__":
    main(sys.argv[1])
