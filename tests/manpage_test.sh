#!/usr/bin/env bash
# The manual page (as the build makes it) renders without a single warning
# and names the project's version.
set -euo pipefail
page=$1 version=$2
grep -q "^\.TH QUENMAR 1 \"[^\"]*\" \"Quenmar $version\" " "$page" || { echo "the .TH line lacks Quenmar $version"; exit 1; }
if ! command -v groff >/dev/null; then
  echo "skipped: groff is not installed (.ci/run installs it)"
  exit 77
fi
warnings=$(groff -man -ww -z "$page" 2>&1)
if command -v man >/dev/null; then
  warnings+=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
fi
if [ -n "$warnings" ]; then
  printf 'warnings:\n%s\n' "$warnings"
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS MENU ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page" || { echo "missing section $section"; exit 1; }
done
echo "manual page renders cleanly"
