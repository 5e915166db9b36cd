#!/usr/bin/env python3
"""Makes README.txt, the user's guide in the Windows package, from README.md.

    scripts/make-readme-text.py README.md README.txt

The guide is the README's own text made plain, with Windows line ends (CR LF):
headings are underlined, emphasis and code marks are dropped, a link keeps its
text (a link within the README becomes its quoted title), tables are laid out
in columns, and a fenced example is indented as the others are. What is there for developers is left out: the paragraphs on a
clone of the repository and the "More" section. Stops when either is not found,
so that a change to the README cannot let developer text into the guide.
"""

import re
import sys

CLONE = "**From a clone of the repository"
MORE = "## More"


def developer_parts_removed(lines):
    """The lines without the clone paragraphs (up to the next heading) and the "More" section."""
    starts = [index for index, line in enumerate(lines) if line.startswith(CLONE)]
    mores = [index for index, line in enumerate(lines) if line.strip() == MORE]
    if len(starts) != 1 or len(mores) != 1:
        sys.exit(f"README.md: expected one paragraph starting '{CLONE}' and one '{MORE}' heading")
    start = starts[0]
    end = next(index for index in range(start + 1, len(lines)) if lines[index].startswith("#"))
    more = mores[0]
    more_end = next((index for index in range(more + 1, len(lines)) if lines[index].startswith("#")), len(lines))
    kept = lines[:start] + lines[end:more] + lines[more_end:]
    return kept


def plain(text):
    """Inline Markdown made plain: links keep their text, emphasis and code marks go."""
    text = re.sub(r"\[([^\]]+)\]\(#[^)]*\)", r'"\1"', text)
    text = re.sub(r"\[([^\]]+)\]\(([^)]*)\)", r"\1 (\2)", text)
    text = text.replace("**", "")
    text = re.sub(r"(?<![\w*])\*(?=\S)([^*]*\S)\*(?![\w*])", r"\1", text)
    return text.replace("`", "")


def table(rows):
    """A Markdown table laid out in columns, the header underlined."""
    cells = [[plain(cell.strip()) for cell in row.strip().strip("|").split("|")] for row in rows]
    cells = [row for row in cells if not all(re.fullmatch(r":?-+:?", cell) for cell in row)]
    widths = [max(len(row[column]) for row in cells) for column in range(len(cells[0]))]

    def line(row):
        return "  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip()

    return [line(cells[0]), line(["-" * width for width in widths])] + [line(row) for row in cells[1:]]


def convert(markdown):
    lines = developer_parts_removed(markdown.splitlines())
    out = []
    index = 0
    fenced = False
    while index < len(lines):
        line = lines[index]
        if line.startswith("```"):
            fenced = not fenced
            index += 1
            continue
        if fenced:
            out.append("    " + line)  # an example, kept as written
            index += 1
            continue
        heading = re.match(r"(#+) (.*)", line)
        if heading:
            title = plain(heading.group(2))
            out += [title, ("=" if len(heading.group(1)) == 1 else "-") * len(title)]
            # A heading stands apart from the text before and after it.
            if index + 1 < len(lines) and lines[index + 1].strip():
                out.append("")
        elif line.startswith("|"):
            rows = []
            while index < len(lines) and lines[index].startswith("|"):
                rows.append(lines[index])
                index += 1
            out += table(rows)
            continue
        elif line.startswith("    "):
            out.append(line)  # an example, kept as written
        else:
            out.append(plain(line))
        if line and not heading and index + 1 < len(lines) and lines[index + 1].startswith("#"):
            out.append("")
        index += 1
    return "\r\n".join(out).rstrip() + "\r\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        text = convert(source.read())
    with open(sys.argv[2], "w", encoding="utf-8", newline="") as target:
        target.write(text)


if __name__ == "__main__":
    main()
