"""Writes the producer comparison table with XlsxWriter to the path given."""
import datetime
import sys

import xlsxwriter

workbook = xlsxwriter.Workbook(sys.argv[1])
sheet = workbook.add_worksheet("Table")
date = workbook.add_format({"num_format": "dd/mm/yyyy"})
date_time = workbook.add_format({"num_format": "dd/mm/yyyy hh:mm"})
time = workbook.add_format({"num_format": "hh:mm:ss"})
sheet.write_row(0, 0, ["Name", "Count", "Price", "Paid", "Born", "Start", "Note"])
sheet.write_string(1, 0, "Ann")
sheet.write_number(1, 1, 3)
sheet.write_number(1, 2, 2.5)
sheet.write_boolean(1, 3, True)
sheet.write_datetime(1, 4, datetime.datetime(2001, 2, 3), date)
sheet.write_datetime(1, 5, datetime.time(8, 30), time)
sheet.write_string(1, 6, "first")
sheet.write_string(2, 0, "Zoë")
sheet.write_number(2, 1, -12)
sheet.write_number(2, 2, 0.1)
sheet.write_boolean(2, 3, False)
sheet.write_datetime(2, 4, datetime.datetime(1999, 12, 31, 13, 45), date_time)
sheet.write_datetime(2, 5, datetime.time(23, 59, 59), time)
sheet.write_blank(2, 6, None, date)
workbook.add_worksheet("Ignored").write_row(0, 0, ["not", "read"])
workbook.close()
