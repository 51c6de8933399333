#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing and
# builds the project (plain build in build/). Safe to run again: it installs
# nothing that is there and rebuilds only what changed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

install_missing_packages() {
    local wanted=() missing=() package
    while read -r package; do
        package=${package%%#*}
        package=${package//[[:space:]]/}
        [ -n "$package" ] && wanted+=("$package")
    done < "$root/scripts/packages.txt"
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    if printf '%s\n' "${missing[@]}" | grep -q ':i386$' \
            && ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_folder FOLDER [cmake options...]: configures once and builds.
build_folder() {
    local folder=$1
    shift
    if [ ! -f "$root/$folder/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$root/$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    fi
    cmake --build "$root/$folder" -j "$(nproc)"
}

install_missing_packages
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    build_folder build
fi
