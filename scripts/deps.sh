#!/usr/bin/env bash
# Installs, with apt-get, those of the named Debian packages (and of the ones
# every build needs) that this machine does not have yet.
set -euo pipefail

# ImageMagick renders the icon that the build compiles into the program;
# libxcb opens the X display at start-up, before the toolkit does.
packages=(cmake make g++ qtbase5-dev libxcb1-dev imagemagick "$@")
missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

sudo=()
((EUID == 0)) || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
# Recommended packages come too: ImageMagick, for one, renders the icon's SVG
# through its recommended extras.
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
