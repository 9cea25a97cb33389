#!/usr/bin/env bash
# Checks the compressed manual page: man, run as lintian runs it, and groff
# with all its warnings print nothing; the NAME line gives a whatis entry; and
# each menu entry, canvas key and console command of the program is named in
# the section that describes it.
# Usage: manpage.sh PAGE.gz
set -euo pipefail
source "$(dirname "$0")/common.sh"
page=$1
require man groff lexgrog gzip

# The program's menus with their entries, the keys and mouse actions of its
# canvas, and its console commands with their aliases and the variables that
# toggle takes.
menu_entries=(File About... Exit Tools Console DisplayObjects FactorMap Parabola Data...)
canvas_inputs=(= - Alt+= Alt+- arrow Escape Space press drag)
console_commands=(h help '?' keys q dump p toggle t sch showCrossHairs scp showClickPoints)

[[ -f $page ]] || fail "no manual page at $page"
gzip --test "$page" || fail "$page is not a valid gzip file"

output=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
    fail "man could not format $page:"$'\n'"$output"
[[ -z $output ]] || fail "man warns about $page:"$'\n'"$output"
output=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "groff could not format $page:"$'\n'"$output"
[[ -z $output ]] || fail "groff warns about $page:"$'\n'"$output"

whatis=$(lexgrog "$page") || fail "lexgrog finds no whatis entry in $page: $whatis"
[[ $whatis =~ :\ \"tallyscope\ -\ .+\"$ ]] || fail "the whatis entry of $page is not 'tallyscope - ...': $whatis"

# The words the page sets in bold, each after the section it stands in, from
# the page laid out with overstrikes (a bold character is struck twice) on
# long lines with hyphenation off, so that no name is split.
bold=$({
    echo .nh
    zcat "$page"
} | groff -man -Tutf8 -P-c -rLL=300n 2>/dev/null | perl -ne '
    chomp;
    ($plain = $_) =~ s/.\x08//g;
    if (/^\S/) { $section = $plain; next }
    while (/((?:([^\x08])\x08\2)+)/g) {
        ($word = $1) =~ s/.\x08//g;
        print "$section\t$word\n";
    }')
in_bold() { grep -qFx "$1"$'\t'"$2" <<<"$bold"; }
for entry in "${menu_entries[@]}"; do
    in_bold MENUS "$entry" || fail "the MENUS section does not name '$entry' in bold"
done
for input in "${canvas_inputs[@]}"; do
    in_bold "KEYS AND MOUSE" "$input" || fail "the KEYS AND MOUSE section does not name '$input' in bold"
done
for command in "${console_commands[@]}"; do
    in_bold "CONSOLE COMMANDS" "$command" || fail "the CONSOLE COMMANDS section does not name '$command' in bold"
done
echo "manual page $page: formats cleanly and names every menu entry, key and console command"
