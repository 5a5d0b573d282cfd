#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program
# once, answered 5 at the first question.
#   install_test.sh BUILD SOURCE
set -euo pipefail
build=$1 source=$2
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
export TMPDIR=$work  # what the tools make for themselves goes with it

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/quenmar" || { echo "bin/quenmar not installed"; exit 1; }
for page in man1/quenmar.1 man5/quenmar.5; do
  test -f "$prefix/share/man/$page" || { echo "share/man/$page not installed"; exit 1; }
  cmp "$prefix/share/man/$page" "$build/doc/${page#*/}"
done
# The documentation folder of GNU's layout holds the README, the NEWS and the
# licence, the source's own.
for file in README.md NEWS LICENSE; do
  cmp "$prefix/share/doc/quenmar/$file" "$source/$file" || { echo "share/doc/quenmar/$file not installed"; exit 1; }
done
# Debian's own files belong to the package only.
for file in copyright changelog.Debian; do
  test ! -e "$prefix/share/doc/quenmar/$file" || { echo "Debian's $file installed outside the package"; exit 1; }
done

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
(cd "$work" && printf '5\n' | timeout 10 "$prefix/bin/quenmar" >"$work/actual")
cmp "$expected" "$work/actual"
echo "installed program ran"
# man finds the page beside the prefix's bin on the PATH.
if command -v man >/dev/null; then
  page=$(PATH="$prefix/bin:$PATH" MANPATH='' timeout 10 man -w quenmar 2>&1) || true
  [ "$page" = "$prefix/share/man/man1/quenmar.1" ] || { echo "man -w quenmar: $page"; exit 1; }
fi

# The README's uninstall recipe removes exactly what was installed, and the
# project's own folder share/doc/quenmar; folders that other programs share
# (bin, share/man/man1) stay.
xargs -d '\n' rm -f -- < "$manifest"
rmdir --ignore-fail-on-non-empty "$prefix/share/doc/quenmar"
left=$(find "$prefix" -type f)
[ -z "$left" ] || { echo "left after uninstalling: $left"; exit 1; }
test ! -e "$prefix/share/doc/quenmar" || { echo "share/doc/quenmar left after uninstalling"; exit 1; }
echo "uninstalled"
