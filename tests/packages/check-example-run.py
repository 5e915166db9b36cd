#!/usr/bin/env python3
"""Checks a finished run on the bundled example.

    tests/packages/check-example-run.py RUN_FOLDER

RUN_FOLDER/Result must hold one folder "Offer.docx (Created at ...)" with one
document per row of the example's workbook, each filled from its row and
holding the picture.
"""

import pathlib
import sys
import zipfile

result = pathlib.Path(sys.argv[1]) / "Result"
folders = list(result.iterdir())
assert len(folders) == 1 and folders[0].name.startswith("Offer.docx (Created at "), folders
documents = sorted(folders[0].iterdir())
names = [document.name for document in documents]
assert names == ["Ana Lee - Offer.docx", "Bob Roe - Offer.docx", "Jane Doe - Offer.docx"], names
for document in documents:
    with zipfile.ZipFile(document) as package:
        body = package.read("word/document.xml").decode("utf-8")
        assert document.name.split(" - ")[0] in body, document.name
        assert any(name.startswith("word/media/") for name in package.namelist()), document.name
print("filled:", ", ".join(names))
