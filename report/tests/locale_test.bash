#!/usr/bin/env bash
# brennow-report under a German locale writes the same named fields as under English: the installation date's
# row is for people and follows the reader's locale, the fields are for scripts and do not.
#
#   locale_test.bash SESSION_SCRIPT SESSION_DIR REPORT_EXE
#
# Wine takes a process's locale from its Unix locale variables and formats with its own locale data, so the
# machine needs no German locale of its own (the shell may warn that it has none).
set -euo pipefail
session_script=$1 session=$2 exe=$3

run() {
    local status=0
    env "$@" "$session_script" exec "$session" "$exe" --jsonl || status=$?
    [[ $status -eq 0 || $status -eq 2 ]] || { echo "brennow-report exited with $status under $*" >&2; exit 1; }
}
english=$(run LANG=C.UTF-8 LC_ALL=C.UTF-8)
german=$(run LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8)

date_row() { jq -r '.facts[] | select(.caption == "Installation Date") | .value' <<<"$1"; }
fields() { jq -S '.fields' <<<"$1"; }

# The locale took hold: the row people read is in German.
english_date=$(date_row "$english")
german_date=$(date_row "$german")
echo "English row: $english_date"
echo "German row:  $german_date"
[[ -n $german_date && $german_date != "$english_date" ]] || { echo "the German locale did not take hold" >&2; exit 1; }

if [[ $(fields "$english") != "$(fields "$german")" ]]; then
    echo "the named fields differ between the locales:" >&2
    diff <(fields "$english") <(fields "$german") >&2 || true
    exit 1
fi
jq -e '.fields.installDate | test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$")' <<<"$german" >/dev/null ||
    { echo "installDate is not ISO 8601 UTC: $(jq '.fields.installDate' <<<"$german")" >&2; exit 1; }
echo "named fields the same under both locales"
