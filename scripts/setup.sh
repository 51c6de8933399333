#!/usr/bin/env bash
# Sets a machine up for the project. Sourced, it defines the steps the other
# scripts use: install_missing_packages GROUP... installs the Debian packages
# of those groups of scripts/packages.txt that are missing; build_folder
# FOLDER [cmake options...] configures and builds. Run on its own, it
# installs both groups and builds the plain build in build/. Safe to run
# again: nothing installed is installed again, and only what changed is rebuilt.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The packages of the groups named, one a line.
packages_of() {
    local group="" line wanted
    while read -r line; do
        line=${line%%#*}
        line=${line//[[:space:]]/}
        case $line in
        "") ;;
        \[*\]) group=${line:1:-1} ;;
        *) for wanted in "$@"; do [ "$group" = "$wanted" ] && echo "$line"; done ;;
        esac
    done <"$root/scripts/packages.txt" | awk '!seen[$0]++'
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing_packages GROUP...: quietly; apt's output goes to
# $setup_log (build/setup.log), which is shown when it fails.
install_missing_packages() {
    local missing=() package
    while read -r package; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done < <(packages_of "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    mkdir -p "$root/build"
    local log=$root/build/setup.log
    echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
    if ! {
        if printf '%s\n' "${missing[@]}" | grep -q ':i386$' \
                && ! dpkg --print-foreign-architectures | grep -qx i386; then
            as_root dpkg --add-architecture i386
        fi
        as_root apt-get update -qq
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
    } >"$log" 2>&1; then
        cat "$log" >&2
        echo "Installing the packages failed (the log above is in $log)" >&2
        exit 1
    fi
}

# build_folder FOLDER [cmake options...] [-- TARGET...]: configures with the
# options (again each time, so that a folder configured otherwise before is
# set right) and builds the targets, or everything.
build_folder() {
    local folder=$1 options=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=("$@")
    cmake -S "$root" -B "$root/$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$root/$folder" -j "$(nproc)" --target "${targets[@]}"
    else
        cmake --build "$root/$folder" -j "$(nproc)"
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    install_missing_packages main test
    build_folder build
fi
