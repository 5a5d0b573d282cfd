#!/usr/bin/env bash
# The program builds with nothing but CMake, its build tool and the C++
# compiler with its binutils on the PATH: configuring and building the
# README's target run no other program (no date, no gzip).
#   build_test.sh SOURCE CMAKE GENERATOR MAKE-PROGRAM C++-COMPILER
set -euo pipefail
source=$1 cmake=$2 generator=$3 make=$4 compiler=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools run here make for themselves goes there too, and with it.
export TMPDIR=$work
mkdir "$work/tools"
for tool in as ld ar ranlib; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
limit=$(command -v timeout)
build="$work/build"
if ! { PATH=$work/tools CXX=$compiler "$limit" 300 "$cmake" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make" \
         -B "$build" -S "$source" >"$work/log" 2>&1 &&
       PATH=$work/tools "$limit" 300 "$cmake" --build "$build" -j2 --target quenmar >>"$work/log" 2>&1; }; then
  cat "$work/log"
  echo "the program does not build with only CMake, $make and $compiler"
  exit 1
fi
version=$(PATH=$work/tools "$limit" 10 "$build/quenmar" --version </dev/null)
[[ $version == "quenmar "* ]] || { echo "the program built does not run: $version"; exit 1; }
echo "the program builds with only CMake, its build tool and the compiler"
