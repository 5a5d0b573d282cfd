#!/usr/bin/env bash
# packaging/changelog, as the package reads it (packaging/changelog.cmake):
# its top entry is the project's version, as NEWS's is, and the dates of trailer lines
# come out in seconds since 1970 as Debian's tools count them.
#   changelog_test.sh SOURCE VERSION CMAKE
set -uo pipefail
source=$1 version=$2 cmake=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools run here make for themselves goes there too, and with it.
export TMPDIR=$work
failed=0

# read FILE: prints "VERSION EPOCH" of the changelog FILE, or fails.
read_changelog() {
  timeout 30 "$cmake" -DCHANGELOG="$1" -P "$source/packaging/changelog.cmake" 2>&1
}

top=$(read_changelog "$source/packaging/changelog")
if [[ ! $top =~ ^$version-[0-9]+\ [0-9]+$ ]]; then
  echo "the changelog's top entry is not version $version-N of the project: $top"
  failed=1
fi

# NEWS, for users, starts with the same version: "* Version VERSION (DATE)".
news=$(grep -m1 '^\* Version ' "$source/NEWS" || true)
if [[ ! $news =~ ^\*\ Version\ $version\ \([0-9]{4}-[0-9]{2}-[0-9]{2}\)$ ]]; then
  echo "NEWS's top entry is not version $version of the project: $news"
  failed=1
fi

# Each row: the date of a trailer line and its seconds since 1970 (as
# date -d gives them): the epoch, leap days of 2024 and 2000 (a leap
# century), 2100 (no leap year), offsets east and west of Greenwich.
while IFS='|' read -r date epoch; do
  printf 'quenmar (1.1-1) unstable; urgency=medium\n\n  * An entry.\n\n -- A B <a@example.org>  %s\n' \
    "$date" >"$work/changelog"
  got=$(read_changelog "$work/changelog")
  [ "$got" = "1.1-1 $epoch" ] || { echo "$date: $got, expected 1.1-1 $epoch"; failed=1; }
done <<'ROWS'
Thu, 01 Jan 1970 00:00:00 +0000|0
Thu, 29 Feb 2024 23:59:59 +0000|1709251199
Wed, 1 Mar 2000 12:00:00 +0200|951904800
Mon, 01 Mar 2100 00:00:00 +0000|4107542400
Sun, 28 Feb 2100 23:00:00 -0530|4107558600
Fri, 31 Dec 1999 23:59:59 -1200|946727999
Tue, 22 Dec 2026 08:00:00 +0000|1797926400
ROWS

# A trailer line without a date it can read stops the reading.
for date in "22 Dec 2026 08:00:00 +0000" "Tue, 22 Dez 2026 08:00:00 +0000" "Tue, 22 Dec 2026 08:00 +0000"; do
  printf 'quenmar (1.1-1) unstable; urgency=medium\n\n -- A B <a@example.org>  %s\n' "$date" >"$work/changelog"
  if read_changelog "$work/changelog" >"$work/out"; then
    echo "'$date' was read as a date: $(cat "$work/out")"; failed=1
  fi
done

[ "$failed" = 0 ] && echo "the changelog reads as it should"
exit "$failed"
