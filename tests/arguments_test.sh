#!/usr/bin/env bash
# The command line, by the GNU rules: options wherever they stand, acted on
# when read, unambiguous abbreviations, "--" ends them, no operands. --help
# and --version answer on standard output with status 0; anything else is
# refused on standard error with status 2 and nothing on standard output.
# All of it whatever the environment: POSIXLY_CORRECT, which would stop
# getopt_long at the first operand, changes nothing.
set -uo pipefail
program=$1 version=$2
unset POSIXLY_CORRECT
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the tools run here make for themselves goes there too, and with it.
export TMPDIR=$work
failed=0
# The pay file's name and the table's size, as the tests' facts hold them
# (tests/facts.h, read through tests/facts.py).
fact() { python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import facts; print(getattr(facts, sys.argv[2]))' "$(dirname "$0")" "$1"; }
payfile=$(fact PAYFILE) tablesize=$(fact TABLESIZE)

# check STATUS STDOUT STDERR ARGUMENT...: runs the program with the
# arguments (and no input, within 10 seconds) and compares the three.
check() {
  local status=$1 out=$2 err=$3
  shift 3
  timeout 10 "$program" "$@" </dev/null >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$work/out")" != "$out" ] || [ "$(cat "$work/err")" != "$err" ]; then
    echo "${POSIXLY_CORRECT:+POSIXLY_CORRECT=$POSIXLY_CORRECT }quenmar $*: status $got, expected $status"
    echo "--- standard output:"; cat "$work/out"
    echo "--- standard error:"; cat "$work/err"
    failed=1
  fi
}

usage="Usage: quenmar [OPTION]...
Bi-weekly payroll for the sales persons of a small firm: enter up to $tablesize sales
persons with their hourly rates and hours, compute overtime, gross pay, taxes
and net pay, list the records and save them to the pay file, $payfile in the
current folder unless --pay-file names another.

The program asks its questions on standard output and reads the answers from
standard input, a terminal or a script.

Options:
      --pay-file=PATH  save the pay file as PATH
      --strict         stop at the first answer that is not taken, or at the end
                         of the input before the exit, with status 1 and
                         \"quenmar: line N: QUESTION: REASON\" on standard error
      --help           show this help and exit
      --version        show the version and the licence, and exit

Environment:
  QUENMAR_PASSCODE  the manager passcode (1 to 32767) that the change of the
                    tax rates asks for

Full documentation: man quenmar"

version="quenmar $version
Copyright (C) 2026 the Quenmar authors
License MIT: <https://opensource.org/license/mit>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
try="Try 'quenmar --help' for more information."
for posixly in "" 1; do
[ -n "$posixly" ] && export POSIXLY_CORRECT=$posixly
check 0 "$usage" "" --help
check 0 "$version" "" --version
check 0 "$usage" "" extra --help
check 0 "$usage" "" --help --bogus
check 0 "$usage" "" --he
check 0 "$version" "" --version extra
check 0 "$version" "" --vers
check 2 "" "quenmar: unrecognized option '--bogus'
$try" --bogus --help
check 2 "" "quenmar: unrecognized option '--bogus=1'
$try" --bogus=1
check 2 "" "quenmar: option '--help' doesn't allow an argument
$try" --help=1
check 2 "" "quenmar: option '--version' doesn't allow an argument
$try" --vers=x
check 2 "" "quenmar: invalid option -- 'h'
$try" -h
check 2 "" "quenmar: option '--strict' doesn't allow an argument
$try" --strict=yes
# The pay file's path: required, and never empty; an option's value is
# whatever follows it, also a word that looks like an option.
for missing in --pay-file --pay-file= --pay= --p=; do
  check 2 "" "quenmar: option '--pay-file' requires an argument
$try" $missing
done
check 2 "" "quenmar: option '--pay-file' requires an argument
$try" --pay-file ""
check 0 "$usage" "" --pay-file=other.txt --help
check 0 "$usage" "" --strict --help
check 2 "" "quenmar: extra operand '--help'
$try" -- --help
for operand in extra - ""; do
  check 2 "" "quenmar: extra operand '$operand'
$try" "$operand"
done
check 2 "" "quenmar: extra operand 'extra'
$try" extra -- more
check 2 "" "quenmar: extra operand 'first'
$try" first second
done
unset POSIXLY_CORRECT
# "--" alone ends the options and runs the program, here to its first question.
expected=$(printf '\n\n\n\n%s' '**************************************************************')
timeout 10 "$program" -- </dev/null >"$work/out" 2>"$work/err"
if [ $? != 0 ] || [[ "$(cat "$work/out")" != "$expected"* ]] || [ -s "$work/err" ]; then
  echo "quenmar -- did not run the program"; failed=1
fi
# The options that change a run, as abbreviations: --str makes the end of
# the input at the first question a refused answer; --pay takes the next
# argument as its path, even "--help".
run=$(printf '\n\n\n\n%s' '**************************************************************')
timeout 10 "$program" --str </dev/null >"$work/out" 2>"$work/err"
if [ $? != 1 ] || [[ "$(cat "$work/out")" != "$run"* ]] ||
   [ "$(cat "$work/err")" != "quenmar: line 1: run-or-exit question: end of input" ]; then
  echo "quenmar --str did not run strictly"; failed=1
fi
(cd "$work" && printf '1 0 7 10 5\n' | timeout 10 "$program" --pay --help >out 2>err)
if [ $? != 0 ] || [ ! -f "$work/--help" ] || [ -e "$work/$payfile" ] || [ -s "$work/err" ]; then
  echo "quenmar --pay --help did not save to the file --help"; failed=1
fi
# --help goes to a full device: that is a failure, not a silent success.
timeout 10 "$program" --help >/dev/full 2>"$work/err"
if [ $? != 1 ] || [ "$(cat "$work/err")" != "quenmar: cannot write standard output: No space left on device" ]; then
  echo "quenmar --help >/dev/full did not fail with status 1"; failed=1
fi

[ "$failed" = 0 ] && echo "command line as expected"
exit "$failed"
