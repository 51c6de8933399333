#!/usr/bin/env bash
# Sets everything up and runs every test: the unit and end-to-end tests of the
# plain build, the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the slower tiers, each in bounded time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/setup.sh"
install_missing_packages main test

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0

echo "== Plain build"
build_folder build -DVELTRIN_TESTS=ON -DVELTRIN_BENCH=ON
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600

echo "== Sanitized build (AddressSanitizer, UndefinedBehaviorSanitizer)"
build_folder build-asan -DVELTRIN_SANITIZE=ON -DVELTRIN_TESTS=ON -DVELTRIN_BENCH=OFF
ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 900

for tier in "$root"/scripts/tiers/*.sh; do
    [ -e "$tier" ] || continue
    echo "== $(basename "$tier" .sh)"
    bash "$tier"
done
echo "All tests passed."
