#!/usr/bin/env bash
# The package is reproducible: builds from the same source and of the same
# build type, in different folders (one with a space in its name), at
# different times, under different umasks and without SOURCE_DATE_EPOCH,
# give byte-identical packages, each built with the compiler and the flags
# of the build that runs the test (a distribution's, link-time optimisation
# among them).
#   reproducible_test.sh SOURCE BUILD-TYPE C++-COMPILER [CXXFLAGS [LDFLAGS]]
# Exits 77 (skipped) when the package tools are missing.
set -euo pipefail
source=$1 type=${2:-RelWithDebInfo} compiler=${3:-c++} cxxflags=${4:-} ldflags=${5:-}
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (.ci/run installs it)"; exit 77; }
done
unset SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools run here make for themselves goes there too, and with it.
export TMPDIR=$work
# Each row: the umask of the build and its folder. Every package must be the
# first one's bytes.
builds=()
for row in "022 first" "002 second build" "077 third"; do
  mask=${row%% *} build="$work/${row#* }"
  (umask "$mask" &&
    CXX=$compiler timeout 400 cmake -B "$build" -S "$source" -DCMAKE_BUILD_TYPE="$type" \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >"$work/log" 2>&1 &&
    timeout 400 cmake --build "$build" -j2 --target quenmar >>"$work/log" 2>&1 &&
    cd "$build" && timeout 300 cpack -G DEB >>"$work/log" 2>&1) || { cat "$work/log"; exit 1; }
  builds+=("$(ls "$build"/quenmar_*.deb)")
  sleep 1.1  # a second later: a timestamp taken from the clock would differ
done
first=${builds[0]}
for other in "${builds[@]:1}"; do
  if ! cmp "$first" "$other"; then
    command -v diffoscope >/dev/null && diffoscope "$first" "$other" | head -40
    exit 1
  fi
done
echo "the packages are the same bytes: $(basename "$first"), under the umasks 022, 002 and 077"
