#!/usr/bin/env bash
# The command line: --help and --version answer on standard output with
# status 0; anything else is refused on standard error with status 2.
set -uo pipefail
program=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# check ARGUMENT STATUS STDOUT STDERR: runs the program with the one argument
# (and no input) and compares the three.
check() {
  "$program" "$1" </dev/null >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" != "$2" ] || [ "$(cat "$work/out")" != "$3" ] || [ "$(cat "$work/err")" != "$4" ]; then
    echo "quenmar '$1': status $status, expected $2"
    echo "--- standard output:"; cat "$work/out"
    echo "--- standard error:"; cat "$work/err"
    failed=1
  fi
}

usage="Usage: quenmar [--help | --version]
Bi-weekly payroll for the sales persons of a small firm: enter up to 100 sales
persons with their hourly rates and hours, compute overtime, gross pay, taxes
and net pay, list the records and save them to the pay file pay1.txt in the
current folder.

The program asks its questions on standard output and reads the answers from
standard input, a terminal or a script.

      --help     show this help and exit
      --version  show the version and exit

Environment:
  QUENMAR_PASSCODE  the manager passcode (1 to 32767) that the change of the
                    tax rates asks for

Full documentation: man quenmar"

check --help 0 "$usage" ""
check --version 0 "quenmar $version" ""
for argument in --bogus -h - "" --help=1 extra; do
  check "$argument" 2 "" "quenmar: unrecognized argument '$argument'
Try 'quenmar --help' for more information."
done
# --help goes to a full device: that is a failure, not a silent success.
"$program" --help >/dev/full 2>"$work/err"
if [ $? != 1 ] || [ "$(cat "$work/err")" != "quenmar: cannot write standard output: No space left on device" ]; then
  echo "quenmar --help >/dev/full did not fail with status 1"; failed=1
fi

[ "$failed" = 0 ] && echo "command line as expected"
exit "$failed"
