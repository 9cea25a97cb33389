#!/usr/bin/env bash
# Installs the build tree into a staging root under /usr and checks the layout:
# exactly the expected files, a runnable program, metainfo that carries the
# project version, a desktop entry whose program and icon are installed, and an
# AppStream check of the whole tree.
# Usage: install.sh BUILD_DIR WORK_DIR VERSION APP_ID EXPECTED_PATH...
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1 work=$2 version=$3 app_id=$4
shift 4
require cmake appstreamcli

rm -rf "$work"
mkdir -p "$work"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    fail "cmake --install failed:"$'\n'"$(cat "$work/install.log")"

expect_files "$root" "${@/#/usr/}"

desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ -x $root/usr/bin/$program ]] || fail "the desktop entry starts '$program', which is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] ||
    fail "the desktop entry names the icon '$icon', which is not installed"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"

appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree found problems"
