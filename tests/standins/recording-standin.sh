#!/bin/sh
# A stand-in for zenity, kdialog or xdg-open in tests: linked under the real
# program's name into a folder that the test puts first on PATH.
#
# It writes its arguments, one per line, to $PAPERLOOM_STANDIN_RECORD/<name>.args
# and then answers as the test asked through the environment:
#   PAPERLOOM_STANDIN_STDERR  text written to standard error
#   PAPERLOOM_STANDIN_ANSWER  line written to standard output
#   PAPERLOOM_STANDIN_EXIT    exit status (0 when unset)
#   PAPERLOOM_STANDIN_SIGNAL  when set, ends by this signal instead
#   PAPERLOOM_STANDIN_HOLD    when set, waits (at most 10 s) for the file
#                             $PAPERLOOM_STANDIN_RECORD/release before it ends,
#                             then writes <name>.finished
name=${0##*/}
record=${PAPERLOOM_STANDIN_RECORD:?PAPERLOOM_STANDIN_RECORD is not set}
PATH=/usr/bin:/bin

: > "$record/$name.args.partial"
for argument in "$@"; do
  printf '%s\n' "$argument" >> "$record/$name.args.partial"
done
mv "$record/$name.args.partial" "$record/$name.args"

if [ -n "${PAPERLOOM_STANDIN_HOLD:-}" ]; then
  waited=0
  while [ ! -e "$record/release" ] && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  : > "$record/$name.finished"
fi

[ -n "${PAPERLOOM_STANDIN_STDERR:-}" ] && printf '%s\n' "$PAPERLOOM_STANDIN_STDERR" >&2
[ -n "${PAPERLOOM_STANDIN_ANSWER:-}" ] && printf '%s\n' "$PAPERLOOM_STANDIN_ANSWER"
[ -n "${PAPERLOOM_STANDIN_SIGNAL:-}" ] && kill -s "$PAPERLOOM_STANDIN_SIGNAL" $$
exit "${PAPERLOOM_STANDIN_EXIT:-0}"
