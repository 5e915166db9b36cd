#!/usr/bin/env python3
"""Opens .docx files with python-docx and compares what it reads with the
expectations in a JSON file: {"file.docx": {"paragraphs": [...], "inline_shapes": n}}.

    check_docx.py expected.json folder

Prints every difference and exits 1 when there is one; exits 2 when
python-docx is missing."""

import json
import os
import sys

try:
    import docx
except ImportError:
    print("python-docx is not installed", file=sys.stderr)
    sys.exit(2)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        expected = json.load(f)
    problems = []
    for name, want in expected.items():
        document = docx.Document(os.path.join(sys.argv[2], name))
        paragraphs = [p.text for p in document.paragraphs]
        if paragraphs != want["paragraphs"]:
            problems.append(f"{name}: paragraphs {paragraphs!r}, expected {want['paragraphs']!r}")
        shapes = len(document.inline_shapes)
        if shapes != want["inline_shapes"]:
            problems.append(f"{name}: {shapes} inline shapes, expected {want['inline_shapes']}")
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
