#!/usr/bin/env bash
# The Windows program's real file dialog under Wine: on a virtual display
# (Xvfb), with standard input a terminal so the program takes it for a
# console, Paperloom.exe shows GetOpenFileNameW's dialog twice; xdotool finds
# each by its title and types a bare file name, which the dialog looks for in
# the folder it starts in, the working folder. The run must then fill the
# example's documents from that template and that picture. Wine's console in
# a terminal counts the program alone, as a console opened by a double-click
# on Windows does, so the program then asks for Enter before it ends; the
# test presses it through the terminal.
#   tests/windows/real-dialog.sh PAPERLOOM_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:?usage: real-dialog.sh PAPERLOOM_EXE}")

work=$(mktemp -d)
pids=()
cleanUp() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanUp EXIT

python3 "$here/../../scripts/make-example.py" "$work/run" >/dev/null

# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# Wine's windows are drawn on the display of the session's first program: the
# test runs alone (RUN_SERIAL) and waits for an earlier session to end.
"$here/wine.sh" --wait-for-server
# The terminal's keyboard: what is written to descriptor 4 is typed into it.
mkfifo "$work/keyboard"
(cd "$work/run" && exec script -qec "'$here/wine.sh' '$program'; echo \"exit status \$?\" >'$work/status'" /dev/null) \
  <"$work/keyboard" >"$work/console.log" 2>&1 &
pids+=($!)
exec 4>"$work/keyboard"

# Waits for a shown window of exactly this title, then types the answer into
# it. Focusing fails while the window is not mapped yet, so it is retried.
answer() {
  local title=$1 text=$2 window=""
  for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && xdotool windowfocus --sync "$window" 2>/dev/null && break
    window=""
    sleep 0.5
  done
  [[ -n $window ]] || { echo "no dialog titled '$title' appeared; the console showed:"; cat "$work/console.log"; exit 1; }
  echo "dialog '$title' is shown (window $window)"
  sleep 0.5
  xdotool type --delay 50 "$text"
  xdotool key Return
}
answer "Choose your file" "Offer.docx"
answer "Choose image file:" "Signature.png"

# The console's text without the terminal codes Wine draws each character
# with; it moves the cursor for a space, so spaces are compared without.
shown() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console.log"; }
asksForEnter() { shown | tr -d ' ' | grep -q "PressEntertoclosethiswindow."; }
for _ in $(seq 120); do asksForEnter && break; sleep 0.5; done
asksForEnter ||
  { echo "the program did not ask for Enter; the console showed:"; shown; exit 1; }
sleep 0.5
[[ -s $work/status ]] && { echo "the program ended without waiting for Enter"; exit 1; }
printf '\r' >&4
for _ in $(seq 120); do [[ -s $work/status ]] && break; sleep 0.5; done
cat "$work/status" 2>/dev/null || { echo "the program did not finish"; exit 1; }
grep -qx "exit status 0" "$work/status" || { cat "$work/console.log"; exit 1; }

# The chosen template and picture: each document comes from Offer.docx and holds the picture.
folders=("$work/run/Result"/*/)
[[ ${#folders[@]} -eq 1 && $(basename "${folders[0]}") == "Offer.docx (Created at "* ]] ||
  { echo "unexpected result folders:"; ls "$work/run/Result"; exit 1; }
python3 - "${folders[0]}" <<'PYTHON'
import pathlib, sys, zipfile
folder = pathlib.Path(sys.argv[1])
names = sorted(p.name for p in folder.iterdir())
assert names == ["Ana Lee - Offer.docx", "Bob Roe - Offer.docx", "Jane Doe - Offer.docx"], names
for document in folder.iterdir():
    with zipfile.ZipFile(document) as package:
        assert any(name.startswith("word/media/") for name in package.namelist()), document
print("filled:", ", ".join(names))
PYTHON
