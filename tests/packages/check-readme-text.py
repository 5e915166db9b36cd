#!/usr/bin/env python3
"""Checks README.txt, the Windows package's guide, against README.md.

    tests/packages/check-readme-text.py README.md README.txt

README.txt must be plain text with CR LF line ends, and say what README.md
says to users, word for word and in the same order: README.md without its
markup (emphasis, code marks, link targets, table rules), without the
paragraphs on a clone of the repository and without the "More" section.
"""

import re
import sys

with open(sys.argv[1], encoding="utf-8") as source:
    markdown = source.read()
with open(sys.argv[2], "rb") as target:
    raw = target.read()

lines = raw.split(b"\r\n")
assert lines[-1] == b"", "README.txt does not end with CR LF"
bare = [number for number, line in enumerate(lines[:-1], 1) if b"\r" in line or b"\n" in line]
assert not bare, f"README.txt has a line end other than CR LF on lines {bare[:5]}"
text = raw.decode("utf-8")

for markup in ("**", "`", "](", "|---", "## "):
    assert markup not in text, f"README.txt still holds the Markdown markup {markup!r}"

# What README.md says to developers, found by its own words so that a test
# notices when it is renamed, and none of it in the guide.
clone = markdown.index("**From a clone of the repository")
user = markdown[:clone] + markdown[markdown.index("\n## ", clone):]
more = user.index("\n## More")
following = user.find("\n## ", more + 1)
user = user[:more] + (user[following:] if following >= 0 else "")
for developer in ("scripts/test.sh", "scripts/run-example.sh", "doc/BUILDING.md"):
    assert developer in markdown and developer not in text, f"README.txt: {developer!r}"

user = re.sub(r"\]\([^)]*\)", "]", user)  # a link target is markup; its text stays


def words(part):
    return re.findall(r"\w+", part)


expected, found = words(user), words(text)
if expected != found:
    same = next((i for i, (a, b) in enumerate(zip(expected, found)) if a != b), min(len(expected), len(found)))
    sys.exit(f"README.txt departs from README.md at word {same}: README.md has "
             f"{' '.join(expected[same:same + 8])!r}, README.txt {' '.join(found[same:same + 8])!r}")
for required in ("Paperloom.exe", "InformationForPaperloom.xlsx", "Result", "delete the folder"):
    assert required in text, f"README.txt does not mention {required!r}"
print(f"README.txt: {len(found)} words, as in README.md's user part")
