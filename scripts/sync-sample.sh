#!/usr/bin/env bash
# The main job: installs what building and running veltrin-sync needs (the
# main group of scripts/packages.txt), builds veltrin-sync and
# veltrin-handheld in build/, and syncs the sample handheld made from
# examples/ into an application folder (default ~/Veltrin), as a HotSync
# would. Quietly: one line per stage; the output of a stage that fails is
# shown, and kept in build/sync-sample.log.
# Usage: scripts/sync-sample.sh [APPLICATION-FOLDER]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/setup.sh"

app_folder=$(realpath -m "${1:-$HOME/Veltrin}")
handheld="$root/build/sample-handheld"
log="$root/build/sync-sample.log"

# stage TEXT COMMAND...: one line on the terminal, the output in the log.
stage() {
    local text=$1
    shift
    echo "$text"
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "Failed: $text (the output above is in $log)" >&2
        exit 1
    fi
}

install_missing_packages main
mkdir -p "$root/build"
stage "Building veltrin-sync and veltrin-handheld in build/" \
    build_folder build -- veltrin-sync veltrin-handheld
stage "Making the sample handheld folder $handheld" \
    "$root/build/tools/veltrin-handheld" "$root/examples/sample-maps.txt" "$handheld"
echo "Syncing it into $app_folder"
"$root/build/host/veltrin-sync" --folder "$app_folder" "$handheld"
echo "Your maps: $app_folder/View your Veltrins.html"
