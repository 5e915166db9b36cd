"""Writes the producer comparison table with openpyxl to the path given."""
import datetime
import sys

import openpyxl

workbook = openpyxl.Workbook()
sheet = workbook.active
sheet.title = "Table"
sheet.append(["Name", "Count", "Price", "Paid", "Born", "Start", "Note"])
sheet.append(["Ann", 3, 2.5, True, datetime.date(2001, 2, 3), datetime.time(8, 30), "first"])
sheet.append(["Zoë", -12, 0.1, False, datetime.datetime(1999, 12, 31, 13, 45), datetime.time(23, 59, 59), None])
workbook.create_sheet("Ignored").append(["not", "read"])
workbook.save(sys.argv[1])
