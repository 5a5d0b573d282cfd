#!/usr/bin/env bash
# The manual pages, as the build makes them (quenmar.1 and quenmar.5 in the
# folder given), render without a single warning from groff and man, pass
# mandoc's lint without a single message (style included), name the project's
# version and have their sections.
set -euo pipefail
folder=$1 version=$2
for tool in groff mandoc; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (.ci/run installs it)"; exit 77; }
done
check() {
  local page=$1 section=$2
  shift 2
  grep -q "^\.TH QUENMAR $section \"[^\"]*\" \"Quenmar $version\" " "$page" ||
    { echo "$page: the .TH line lacks section $section and Quenmar $version"; exit 1; }
  local warnings
  warnings=$(groff -t -man -ww -z "$page" 2>&1)
  warnings+=$(mandoc -Tlint "$page" 2>&1 || true)  # it fails on what it reports
  if command -v man >/dev/null; then
    warnings+=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  fi
  if [ -n "$warnings" ]; then
    printf '%s: warnings:\n%s\n' "$page" "$warnings"
    exit 1
  fi
  for name in "$@"; do
    grep -q "^\.SH \"\?$name\"\?\$" "$page" || { echo "$page: missing section $name"; exit 1; }
  done
}
check "$folder/quenmar.1" 1 NAME SYNOPSIS DESCRIPTION OPTIONS MENU ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"
check "$folder/quenmar.5" 5 NAME DESCRIPTION EXAMPLES "SEE ALSO"
grep -q '^\.BR quenmar (5)' "$folder/quenmar.1" || { echo "quenmar(1) does not point to quenmar(5)"; exit 1; }
echo "manual pages render cleanly"
