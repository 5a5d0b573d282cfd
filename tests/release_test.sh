#!/usr/bin/env bash
# The source release builds alone: the target dist makes
# quenmar-VERSION.tar.gz, which holds no git folder; unpacked where no git
# clone is, the README's two commands (build and run; build and run the
# tests) work from it as a user would type them. Slow: it builds the whole
# project and runs its suite again.
#   release_test.sh BUILD SOURCE CMAKE VERSION
# Exits 77 (skipped) where there is no git clone to make the release from
# (as inside the unpacked release itself).
set -euo pipefail
build=$1 source=$2 cmake=$3 version=$4
command -v git >/dev/null || { echo "skipped: git is not installed; the release is made from a git clone"; exit 77; }
git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1 ||
  { echo "skipped: $source is not a git clone; the release is made from one"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools run here make for themselves goes there too, and with it.
export TMPDIR=$work
tarball="$build/quenmar-$version.tar.gz"
rm -f "$tarball"
timeout 120 "$cmake" --build "$build" --target dist >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
[ -f "$tarball" ] || { echo "the target dist made no $tarball"; exit 1; }
# Folders 0755, files 0644 (0755 where git keeps them executable), as the
# archive lists them (unpacking applies the umask), and no CI script.
listing=$(tar -tvzf "$tarball")
executables=$(git -C "$source" ls-tree -r HEAD | awk -F'\t' -v top="quenmar-$version/" '$1 ~ /^100755 / {print top $2}')
while read -r mode owner size day time name; do
  case $mode in
    d*) want=drwxr-xr-x ;;
    -*) if grep -qxF -- "$name" <<<"$executables"; then want=-rwxr-xr-x; else want=-rw-r--r--; fi ;;
    *) want="a file or a folder" ;;
  esac
  [ "$mode" = "$want" ] || { echo "$name is $mode in the release, not $want"; exit 1; }
done <<<"$listing"
if [[ $listing == *" quenmar-$version/.ci/"* ]]; then echo "the release holds CI's folder .ci"; exit 1; fi

mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
top=$(ls "$work/unpacked")
[ "$top" = "quenmar-$version" ] || { echo "the release unpacks into $top, not quenmar-$version"; exit 1; }
tree="$work/unpacked/$top"
if find "$tree" -name .git | grep -q .; then echo "the release holds a git folder"; exit 1; fi
# No git clone around it, however the folders above are set up.
export GIT_CEILING_DIRECTORIES=$work
if git -C "$tree" rev-parse >/dev/null 2>&1; then echo "$tree is inside a git clone"; exit 1; fi
for file in README.md NEWS LICENSE CMakeLists.txt; do
  [ -f "$tree/$file" ] || { echo "the release lacks $file"; exit 1; }
done

# The README's commands, from the README of the release: the lines of its
# shell blocks under "## Build and run" that start with cmake.
mapfile -t commands < <(awk '/^## /{in_section = ($0 ~ /^## Build and run/)} /^```/{block = !block; next}
                            in_section && block && /^cmake /' "$tree/README.md")
[ "${#commands[@]}" = 2 ] || { echo "the README gives ${#commands[@]} commands to build, not 2: ${commands[*]}"; exit 1; }
mkdir "$work/tmp"
for command in "${commands[@]}"; do
  echo "== $command"
  # (The program the first command starts ends at its first answer, 5.)
  if ! (cd "$tree" && printf '5\n' | TMPDIR=$work/tmp timeout 1500 bash -c "$command" >"$work/log" 2>&1); then
    tail -60 "$work/log"
    echo "the README's command failed in the unpacked release: $command"
    exit 1
  fi
  tail -3 "$work/log"; echo
done
echo "the release quenmar-$version.tar.gz builds, runs and passes its tests without git"
