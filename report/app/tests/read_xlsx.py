# Prints what the tests check of a workbook as JSON: per sheet its name, the
# A1 text and font size, the largest font size of any other cell, the fills
# and texts of column 1 to 8, and the number of pictures.
import json
import sys
import zipfile

import openpyxl

path = sys.argv[1]
book = openpyxl.load_workbook(path)
sheets = []
for sheet in book.worksheets:
    other_max = 0.0
    rows = []
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=8):
        cells = []
        for cell in row:
            if cell.value is not None and (cell.row, cell.column) != (1, 1):
                other_max = max(other_max, float(cell.font.sz or 0))
            fill = cell.fill.fgColor.rgb if cell.fill is not None and cell.fill.fill_type == "solid" else None
            cells.append([cell.value, fill])
        rows.append(cells)
    sheets.append({"name": sheet.title, "a1": sheet["A1"].value, "a1_size": float(sheet["A1"].font.sz or 0),
                   "other_max_size": other_max, "rows": rows})
with zipfile.ZipFile(path) as archive:
    media = [name for name in archive.namelist() if name.startswith("xl/media/")]
print(json.dumps({"sheets": sheets, "media": media}, ensure_ascii=False))
