#!/usr/bin/env bash
# The browser tier: syncs the sample handheld into a fresh application folder,
# then opens the index page and every map page in headless Chromium (driven
# by playwright-core from npm) and checks images, links and the previous/next
# walk. Screenshots land in build/test-output/browser for a person to look at.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="$root/build/test-output/browser"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command -v npm >/dev/null || { echo "browser tier: npm is missing (it comes with Node.js)"; exit 1; }
cd "$root/tests/browser"
timeout 300 npm ci --no-audit --no-fund --loglevel=error

"$root/build/tools/veltrin-handheld" "$root/examples/sample-maps.txt" "$work/handheld"
XDG_CONFIG_HOME="$work/config" "$root/build/host/veltrin-sync" --folder "$work/Veltrin" "$work/handheld" >/dev/null
timeout 120 node check_library.mjs "$work/Veltrin" "$out"
