#!/usr/bin/env bash
# The Debian package, made with cpack from the build folder.
#   package_test.sh BUILD package: its files and control fields as they
#     should be, the binary hardened as a distribution's, and the program run
#     from the unpacked package;
#   package_test.sh BUILD lintian: lintian finds nothing, not even an
#     information tag.
# Exits 77 (skipped) when the tools it needs are missing.
set -euo pipefail
build=$1 mode=$2
needed=(dpkg-deb dpkg-shlibdeps readelf objdump)
[ "$mode" = lintian ] && needed+=(lintian)
for tool in "${needed[@]}"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (.ci/run installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools run here make for themselves goes there too, and with it.
export TMPDIR=$work

(cd "$work" && timeout 300 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$work/out/quenmar_1.1-1_${arch}.deb"
[ -f "$deb" ] || { echo "no $deb:"; ls "$work/out"; exit 1; }

if [ "$mode" = lintian ]; then
  timeout 300 lintian --fail-on warning,info --suppress-tags initial-upload-closes-no-bugs "$deb" \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; exit 1; }
  cat "$work/lintian.log"
  echo "lintian finds nothing"
  exit 0
fi

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expected="./usr/bin/quenmar
./usr/share/doc/quenmar/README.md
./usr/share/doc/quenmar/changelog.Debian.gz
./usr/share/doc/quenmar/copyright
./usr/share/man/man1/quenmar.1.gz
./usr/share/man/man5/quenmar.5.gz"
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
program="$work/root/usr/bin/quenmar"
# Hardened: position-independent, relocations read-only and bound at start,
# the stack protector, no .comment section, the build ID kept.
# (Each listing is taken whole first: under pipefail, a grep -q that stops
# reading early would fail the pipeline by the lister's SIGPIPE.)
has() { [[ $1 =~ $2 ]]; }
header=$(readelf -h "$program") dynamic=$(readelf -d "$program") segments=$(readelf -l "$program")
sections=$(readelf -S "$program") notes=$(readelf -n "$program") symbols=$(objdump -T "$program")
has "$header" 'Type:[^'$'\n'']*DYN' || { echo "not position-independent"; exit 1; }
has "$dynamic" 'BIND_NOW' || { echo "not linked with -z now"; exit 1; }
has "$segments" 'GNU_RELRO' || { echo "not linked with -z relro"; exit 1; }
has "$sections" '\.comment' && { echo "the packaged binary has a .comment section"; exit 1; }
has "$notes" 'Build ID' || { echo "the build ID is gone"; exit 1; }
has "$symbols" '__stack_chk_fail' || { echo "no stack protector"; exit 1; }
mkdir "$work/run"
(cd "$work/run" && printf '1 1 1 1 1001 Smith Ann 10 45 40 2 7 10 5\n' | timeout 10 "$program" >/dev/null)
grep -q "1001	Smith  	Ann    	10	45	40	80	5	875" "$work/run/pay1.txt" ||
  { echo "the unpacked program did not save the pay file"; exit 1; }
gzip -t "$work/root/usr/share/man/man1/quenmar.1.gz" "$work/root/usr/share/man/man5/quenmar.5.gz"
echo "package as expected: $(basename "$deb")"
