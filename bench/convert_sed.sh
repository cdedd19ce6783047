#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The catalogue conversion with sed, for the benchmark: one GNU sed run per catalogue, the
# shell only walks the list file.
# Run in the output directory, which holds malvorin.dat: sh convert_sed.sh SOURCE_DIR E
set -eu
src=$1
letter=$2
export LC_ALL=C

# An exempt number is the first run of digits on a line of malvorin.dat, if it is 0 to 71;
# they become one alternation such as 5|12|40.
exempt=$(sed -nE 's/^[^0-9]*0*([0-9][0-9]*).*/\1/p' malvorin.dat |
  sed -nE '/^([0-9]|[1-6][0-9]|7[01])$/p' | tr '\n' '|' | sed 's/|$//')
mark=""
[ -n "$exempt" ] && mark="/^($exempt)\\t/"

# The number loses a plus sign and leading zeros ("-0" is 0), the separator run becomes a
# TAB, the text keeps at most 80 characters, and the letter goes in front unless exempt.
script="/^\\x1a/d
s/\\r\$//
s/^\\+//
s/^(-?)0+([0-9])/\\1\\2/
s/^-0([ \\t])/0\\1/
s/^(-?[0-9]+)[ \\t]+/\\1\\t/
/^[^\\t]*\\t.{81}/s/^([^\\t]*\\t.{80}).*\$/\\1/
$mark!s/\\t/\\t$letter:/
s/\$/\\r/"

tr -s '\000-\040' '\n' <"$src/DIR" | while IFS= read -r name; do
  case $name in
    *.[Dd][Ii][Rr]) sed -E "$script" "$src/$name" >"$name" ;;
    *) break ;;
  esac
done
