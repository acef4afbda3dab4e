#!/usr/bin/env bash
# The renderer's manual page against the program it documents.
#   man_page_test.sh PROGRAM MAN_PAGE
# The page renders with man, has the sections a user looks for, carries the program's
# version, and names every option of --help; every option that --help lists is one the
# program accepts.
set -euo pipefail
program=$1
page=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$page" ] || fail "no manual page at $page"
text=$(MANWIDTH=200 man -l "$page" 2>/dev/null) || fail "man cannot render $page"
for heading in NAME SYNOPSIS DESCRIPTION EXAMPLES "File naming:" "Exit status:"; do
  grep -q "^ *$heading" <<<"$text" || fail "the page has no '$heading'"
done

version=$("$program" --version)
th=$(zcat -f "$page" | grep '^\.TH ')
grep -qF "\"$version\"" <<<"$th" || fail "the page is not of '$version': $th"

help=$("$program" --help)
mapfile -t options < <(grep -oE '(^|[ ,])--?[a-z][a-z-]*' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
[ ${#options[@]} -ge 10 ] || fail "found only ${#options[@]} options in --help"
for option in "${options[@]}"; do
  grep -qF -- "$option" <<<"$text" || fail "the page does not mention $option"
  # An option the program does not know is a command-line error that names it.
  if "$program" "$option" </dev/null 2>&1 >/dev/null | grep -q "unknown option"; then
    fail "--help lists $option, which the program does not accept"
  fi
done
echo "PASS: $page: ${#options[@]} options, version $version, examples, file naming, exit status"
