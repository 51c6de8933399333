#!/usr/bin/env bash
# Sets everything up, builds, and syncs the sample handheld made from
# examples/ into an application folder (default ~/Veltrin), as a HotSync would.
# Usage: scripts/sync-sample.sh [APPLICATION-FOLDER]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/setup.sh"
build_folder build

app_folder=$(realpath -m "${1:-$HOME/Veltrin}")
handheld="$root/build/sample-handheld"
"$root/build/tools/veltrin-handheld" "$root/examples/sample-maps.txt" "$handheld"
"$root/build/host/veltrin-sync" --folder "$app_folder" "$handheld"
echo "Your maps: $app_folder/View your Veltrins.html"
