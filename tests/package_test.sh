#!/usr/bin/env bash
# The Debian package, made with cpack from the build folder, under the
# narrowest umask (077), which must change nothing.
#   package_test.sh BUILD SOURCE package: its files, their modes and its
#     control fields as they should be, its version the changelog's, the
#     binary hardened as a distribution's, and the program run from the
#     unpacked package;
#   package_test.sh BUILD SOURCE lintian HOW: lintian, pedantic and with
#     the experimental tags, finds nothing, not even an information tag, in
#     a package built as a distribution builds it: HOW is "GCC" and an
#     optimised build type. (Its hardening check reads the calls that GCC's
#     fortified build leaves; a debug, sanitizer or clang build leaves
#     unchecked ones, which it reports as information.)
# Exits 77 (skipped) when the tools it needs are missing, or for another build.
set -euo pipefail
build=$1 source=$2 mode=$3 how=${4:-GCC RelWithDebInfo}
if [ "$mode" = lintian ] && [[ ! $how =~ ^GCC\ (Release|RelWithDebInfo|MinSizeRel)$ ]]; then
  echo "skipped: lintian judges the package as a distribution builds it, with GCC, optimised (this build: $how)"
  exit 77
fi
needed=(dpkg-deb dpkg-shlibdeps readelf objdump ar)
[ "$mode" = lintian ] && needed+=(lintian)
for tool in "${needed[@]}"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (.ci/run installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools run here make for themselves goes there too, and with it.
export TMPDIR=$work

(cd "$work" && umask 077 && timeout 300 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
# The version of the changelog's top entry: "quenmar (1.1-1) unstable; ...".
version=$(sed -n '1s/^quenmar (\([^)]*\)).*/\1/p' "$source/packaging/changelog")
deb="$work/out/quenmar_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "no $deb:"; ls "$work/out"; exit 1; }

if [ "$mode" = lintian ]; then
  # A first upload closes no bug report: the changelog's one entry cannot
  # name any, so that tag alone is suppressed.
  timeout 300 lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic,experimental \
    --suppress-tags initial-upload-closes-no-bugs "$deb" \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; exit 1; }
  cat "$work/lintian.log"
  echo "lintian finds nothing"
  exit 0
fi

# Every entry with its mode: folders 0755, the program 0755, the rest 0644.
entries=$(dpkg-deb -c "$deb" | awk '{print $1, $6}' | sort -k2)
expected="drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/quenmar
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/quenmar/
-rw-r--r-- ./usr/share/doc/quenmar/NEWS
-rw-r--r-- ./usr/share/doc/quenmar/README.md.gz
-rw-r--r-- ./usr/share/doc/quenmar/changelog.Debian.gz
-rw-r--r-- ./usr/share/doc/quenmar/copyright
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/quenmar.1.gz
drwxr-xr-x ./usr/share/man/man5/
-rw-r--r-- ./usr/share/man/man5/quenmar.5.gz"
if [ "$entries" != "$expected" ]; then
  printf 'package entries:\n%s\nexpected:\n%s\n' "$entries" "$expected"
  exit 1
fi
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tv | awk '{print $1, $6}' | sort -k2)
expected="-rw-r--r-- ./control
-rw-r--r-- ./md5sums"
[ "$control" = "$expected" ] || { printf 'control entries:\n%s\n' "$control"; exit 1; }
members=$(ar tv "$deb" | awk '{print $1, $NF}')
expected="rw-r--r-- debian-binary
rw-r--r-- control.tar.gz
rw-r--r-- data.tar.gz"
[ "$members" = "$expected" ] || { printf 'package members:\n%s\n' "$members"; exit 1; }

for field in Package Version Architecture Maintainer Section Description Depends; do
  value=$(dpkg-deb -f "$deb" "$field")
  [ -n "$value" ] || { echo "control field $field is empty"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "version is not the changelog's $version"; exit 1; }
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
# The worked example's answers, the row they save and the pay file's name,
# from the tests' table and facts (tests/examples.h, tests/facts.h).
fact() { python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import facts; sys.stdout.buffer.write(eval(sys.argv[2]))' "$source/tests" "$1"; }
(cd "$work/run" && printf '1 1 1 1 %s 2 7 10 5\n' "$(fact 'facts.EXAMPLES["Smithanswers"]')" | timeout 10 "$program" >/dev/null)
grep -qF "$(fact 'facts.EXAMPLES["Smithfiled"]')" "$work/run/$(fact 'facts.PAYFILE.encode()')" ||
  { echo "the unpacked program did not save the pay file"; exit 1; }
# The compressed files are the build's own, byte for byte, and carry no name
# or time of their own.
for pair in "man/man1/quenmar.1.gz:$build/doc/quenmar.1" "man/man5/quenmar.5.gz:$build/doc/quenmar.5" \
            "doc/quenmar/README.md.gz:$source/README.md" "doc/quenmar/changelog.Debian.gz:$source/packaging/changelog"; do
  packed="$work/root/usr/share/${pair%%:*}" original=${pair#*:}
  cmp <(gzip -dc "$packed") "$original" || { echo "${pair%%:*} is not $original"; exit 1; }
  # The flags (no name) and the time, bytes 3 to 7 of the header.
  [ "$(od -An -tx1 -j3 -N5 "$packed")" = " 00 00 00 00 00" ] || { echo "${pair%%:*} carries a name or a time"; exit 1; }
done
# Any other package cpack might make is refused before anything is staged,
# in one line that names the Debian package and the source release.
for config in CPackConfig.cmake:TGZ CPackSourceConfig.cmake:TGZ; do
  if (cd "$work" && timeout 60 cpack -G "${config#*:}" --config "$build/${config%%:*}" -B "$work/other" \
      >"$work/other.log" 2>&1); then
    echo "cpack -G ${config#*:} --config ${config%%:*} was not refused:"; cat "$work/other.log"; exit 1
  fi
  grep -qx "   cpack makes only the Debian package here (cpack -G DEB), not TGZ; the source release: cmake --build build --target dist" \
    "$work/other.log" || { echo "cpack -G ${config#*:} --config ${config%%:*} refused unclearly:"; cat "$work/other.log"; exit 1; }
  grep -q "Problem compressing" "$work/other.log" && { cat "$work/other.log"; exit 1; }
  [ -z "$(find "$work/other" -type f -name 'quenmar*' 2>/dev/null)" ] || { echo "cpack made a package anyway"; exit 1; }
done
echo "package as expected: $(basename "$deb")"
