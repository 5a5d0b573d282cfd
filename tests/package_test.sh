#!/usr/bin/env bash
# The Debian package: built with cpack from the build folder, its files and
# control fields as they should be, the program run from the unpacked
# package, and lintian without errors where lintian is installed.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$work/out/quenmar_1.1-1_${arch}.deb"
[ -f "$deb" ] || { echo "no $deb:"; ls "$work/out"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expected="./usr/bin/quenmar
./usr/share/doc/quenmar/changelog.Debian.gz
./usr/share/doc/quenmar/copyright
./usr/share/man/man1/quenmar.1.gz"
if [ "$files" != "$expected" ]; then
  printf 'package files:\n%s\nexpected:\n%s\n' "$files" "$expected"
  exit 1
fi

for field in Package Version Architecture Maintainer Section Description Depends; do
  value=$(dpkg-deb -f "$deb" "$field")
  [ -n "$value" ] || { echo "control field $field is empty"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Version)" = "1.1-1" ] || { echo "version is not 1.1-1"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
  [[ $depends == *"$library"* ]] || { echo "Depends lacks $library: $depends"; exit 1; }
done
# A one-line summary and a long description after it.
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 1 ] || { echo "no long description"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
mkdir "$work/run"
(cd "$work/run" && printf '1 1 1 1 1001 Smith Ann 10 45 40 2 7 10 5\n' | "$work/root/usr/bin/quenmar" >/dev/null)
grep -q "1001	Smith  	Ann    	10	45	40	80	5	875" "$work/run/pay1.txt" ||
  { echo "the unpacked program did not save the pay file"; exit 1; }
gzip -t "$work/root/usr/share/man/man1/quenmar.1.gz"

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; exit 1; }
  cat "$work/lintian.log"
  echo "lintian reports no errors"
else
  echo "lintian is not installed: the package was not linted (.ci/run installs it)"
fi
echo "package as expected: $(basename "$deb")"
