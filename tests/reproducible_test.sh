#!/usr/bin/env bash
# The package is reproducible: two builds from the same source, in different
# folders (one with a space in its name) and at different times, without
# SOURCE_DATE_EPOCH, give byte-identical packages.
#   reproducible_test.sh SOURCE BUILD-TYPE C++-COMPILER
# Exits 77 (skipped) when the package tools are missing.
set -euo pipefail
source=$1 type=${2:-RelWithDebInfo} compiler=${3:-c++}
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (.ci/run installs it)"; exit 77; }
done
unset SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools run here make for themselves goes there too, and with it.
export TMPDIR=$work
for build in "$work/first" "$work/second build"; do
  CXX=$compiler timeout 400 cmake -B "$build" -S "$source" -DCMAKE_BUILD_TYPE="$type" >"$work/log" 2>&1 &&
    timeout 400 cmake --build "$build" -j2 --target quenmar >>"$work/log" 2>&1 &&
    (cd "$build" && timeout 300 cpack -G DEB >>"$work/log" 2>&1) || { cat "$work/log"; exit 1; }
  sleep 1.1  # a second later: a timestamp taken from the clock would differ
done
first=$(ls "$work/first"/quenmar_*.deb) second=$(ls "$work/second build"/quenmar_*.deb)
if ! cmp "$first" "$second"; then
  command -v diffoscope >/dev/null && diffoscope "$first" "$second" | head -40
  exit 1
fi
echo "the two packages are the same bytes: $(basename "$first")"
