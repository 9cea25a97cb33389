#!/usr/bin/env bash
# Checks the two files the package carries in its doc folder. The copyright
# file has to read as Debian's machine-readable format (parsed by
# python3-debian, strictly): the format's URL, the upstream name and source,
# one "Files: *" paragraph under the MIT licence whose holders and text are
# those of LICENSE. The changelog has to read with dpkg-parsechangelog, without
# a warning, as an entry of this package and version by the package's
# maintainer, dated in the form of RFC 5322 on the right day of the week.
# Usage: docfiles.sh COPYRIGHT LICENSE CHANGELOG.gz PACKAGE VERSION MAINTAINER UPSTREAM_NAME HOMEPAGE WORK_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
copyright=$1 license=$2 changelog=$3 package=$4 version=$5 maintainer=$6 upstream=$7 homepage=$8 work=$9
# The system's Python, which has python3-debian; a python3 earlier on the path
# may not.
python=/usr/bin/python3
require "$python" dpkg-parsechangelog zcat date
"$python" -c 'import debian.copyright' 2>/dev/null || {
    echo "python3-debian not found (scripts/test.sh installs it)" >&2
    [[ ${CI:-} == true ]] && exit 1
    exit 77
}

rm -rf "$work"
mkdir -p "$work"

"$python" - "$copyright" "$license" "$upstream" "$homepage" <<'EOF' || fail "$copyright is not the expected machine-readable copyright file"
import re
import sys

from debian.copyright import Copyright

copyright_path, license_path, upstream, homepage = sys.argv[1:]
problems = []


def expect(what, actual, wanted):
    if actual != wanted:
        problems.append(f"{what} is {actual!r}, not {wanted!r}")


# LICENSE: a title, the "Copyright (c)" line with the holders, then the text.
with open(license_path, encoding="utf-8") as f:
    license_lines = f.read().splitlines()
holder_lines = [i for i, line in enumerate(license_lines) if line.startswith("Copyright (c) ")]
if len(holder_lines) != 1:
    sys.exit(f"{license_path} has {len(holder_lines)} 'Copyright (c)' lines, not one")
holders = license_lines[holder_lines[0]][len("Copyright (c) "):]
license_text = "\n".join(license_lines[holder_lines[0] + 1:]).strip("\n")

with open(copyright_path, encoding="utf-8") as f:
    parsed = Copyright(f, strict=True)
header = parsed.header
expect("Format", header.format, "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
expect("Upstream-Name", header.upstream_name, upstream)
expect("Source", header.source, homepage)
paragraphs = list(parsed.all_files_paragraphs())
expect("the Files paragraphs", [p.files for p in paragraphs], [("*",)])
for paragraph in paragraphs:
    expect("Copyright", paragraph.copyright, holders)
    expect("the licence name", paragraph.license.synopsis, "MIT")
    if paragraph.license.text != license_text:
        problems.append("the licence text differs from the text in LICENSE")
# Every continuation line one space in, and an empty line only as " .".
with open(copyright_path, encoding="utf-8") as f:
    for number, line in enumerate(f.read().splitlines(), 1):
        if line.startswith(" ") and (line.startswith("  ") or line.strip() == ""):
            problems.append(f"line {number} is not indented by exactly one space: {line!r}")
for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
EOF

zcat "$changelog" >"$work/changelog" || fail "$changelog does not decompress"
dpkg-parsechangelog -l "$work/changelog" >"$work/parsed" 2>"$work/parse.err" ||
    fail "dpkg-parsechangelog cannot read $changelog:"$'\n'"$(cat "$work/parse.err")"
[[ ! -s $work/parse.err ]] || fail "dpkg-parsechangelog warns about $changelog:"$'\n'"$(cat "$work/parse.err")"
field() { sed -n "s/^$1: //p" "$work/parsed"; }
[[ $(field Source) == "$package" ]] || fail "the changelog is of '$(field Source)', not $package"
[[ $(field Version) == "$version" ]] || fail "the newest changelog entry is of version '$(field Version)', not $version"
[[ $(field Maintainer) == "$maintainer" ]] ||
    fail "the newest changelog entry is by '$(field Maintainer)', not the package's maintainer $maintainer"
[[ -n $(field Distribution) ]] || fail "the newest changelog entry names no distribution"
changed=$(field Date)
day='(Mon|Tue|Wed|Thu|Fri|Sat|Sun)'
month='(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)'
[[ $changed =~ ^$day,\ ([0-9]{1,2}\ $month\ [0-9]{4})\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ [+-][0-9]{4}$ ]] ||
    fail "the changelog date '$changed' is not in the form of RFC 5322"
# The day of the week of the calendar date as written, whatever its offset.
[[ $(LC_ALL=C date -u -d "${BASH_REMATCH[2]}" +%a) == "${BASH_REMATCH[1]}" ]] ||
    fail "the changelog date '$changed' names the wrong day of the week"
echo "doc files: $copyright and $changelog checked"
