#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program
# once, answered 5 at the first question.
set -euo pipefail
build=$1
top=$(mktemp -d)
prefix="$top/a prefix with spaces"
work=$(mktemp -d)
# Installing rewrites the build's install manifest; keep the operator's own.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$work/manifest"
restore() {
  if [ -f "$work/manifest" ]; then cp "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$top" "$work"
}
trap restore EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/quenmar" || { echo "bin/quenmar not installed"; exit 1; }
test -f "$prefix/share/man/man1/quenmar.1.gz" || { echo "share/man/man1/quenmar.1.gz not installed"; exit 1; }
cmp <(gzip -dc "$prefix/share/man/man1/quenmar.1.gz") "$build/doc/quenmar.1"
# Debian's own files belong to the package only.
test ! -e "$prefix/share/doc/quenmar" || { echo "share/doc/quenmar installed outside the package"; exit 1; }

expected="$work/expected"
{
  printf '\n\n\n'
  printf '\n**************************************************************'
  printf '\n**************************************************************'
  printf '\n*****                                                    *****'
  printf '\n*****                     Quenmar  1.1                   *****'
  printf '\n*****      By Talvorix                                   *****'
  printf '\n*****                                                    *****'
  printf '\n*****      Bi-weekly payroll for sales persons           *****'
  printf '\n*****                                                    *****'
  printf '\n**************************************************************'
  printf '\n**************************************************************'
  printf '\n\n\n\nWelcome to Quenmar 1.1 by\nTalvorix\nThis program calculates bi-weekly payroll.'
  printf '\nEnter 1 to run program or 5 to exit: '
  printf '\n\n\n\nThank you for using Quenmar 1.1 by\nTalvorix'
} >"$expected"
(cd "$work" && printf '5\n' | "$prefix/bin/quenmar" >"$work/actual")
cmp "$expected" "$work/actual"
echo "installed program ran"

# The README's uninstall recipe removes exactly what was installed.
xargs -d '\n' rm -f -- < "$manifest"
left=$(find "$prefix" -type f)
[ -z "$left" ] || { echo "left after uninstalling: $left"; exit 1; }
echo "uninstalled"
