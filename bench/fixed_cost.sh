#!/usr/bin/env bash
# Fixed-cost benchmark: what every HotSync pays before and beside its maps.
#
#   empty   veltrin-sync on a handheld without maps (it starts, finds no
#           record and ends without touching the library), against /bin/true;
#   one     veltrin-sync of one typical map into a library of 100 maps,
#           against veltrin-png-write-floor, the smallest program that writes
#           the same PNG with libpng (it starts, reads the picture's rows and
#           writes the file).
#
# Each round times every program with hyperfine (no shell between, a few
# warm-up runs); each ratio is taken in its round and the medians of the
# rounds are shown. With --baseline the veltrin-sync of another build is
# timed in the same rounds.
#
# Usage: bench/fixed_cost.sh [--quick] [--rounds N] [--runs N] [--baseline BUILD] [--work DIR]
#   --quick          one round of 5 runs: a smoke run
#   --rounds N       rounds (default 7)
#   --runs N         runs of each program per round (default 30)
#   --baseline BUILD also time BUILD/host/veltrin-sync
#   --work DIR       work folder (default build/fixed-cost)
# VELTRIN_BUILD names the build folder (default build/).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/whole_sync_common.sh"
work=$build/fixed-cost
rounds=7
runs=30
baseline=
quick_mode() { rounds=1 runs=5; }
bench_options "[--quick] [--rounds N] [--runs N] [--baseline BUILD] [--work DIR]" "$@"

floor=$build/bench/veltrin-png-write-floor
require_programs "$sync" "$maker" "$floor"
command -v hyperfine >/dev/null || { echo "missing hyperfine" >&2; exit 1; }
use_baseline "$baseline"
prepare_work "$work"

note "handhelds, library and floor input"
handheld empty describe typical 0
handheld one describe typical 1 99999
handheld library describe typical 100
rm -rf "$work/app-empty" "$work/app"
"$sync" --quiet --folder "$work/app-empty" "$work/one"
"$sync" --quiet --folder "$work/app" "$work/library"
"$sync" --quiet --folder "$work/app" "$work/one"
picture=$(ls "$work"/app/Data/99999*.png | head -1)
"$floor" --prepare "$picture" "$work/one.rows"

# median_ms NAME COMMAND: the median of hyperfine's runs, in milliseconds.
median_ms() {
    local name=$1
    shift
    hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$work/$name.json" "$*" >/dev/null 2>&1
    awk '/"median"/ { gsub(/[",]/, "", $2); printf "%.3f\n", $2 * 1000; exit }' "$work/$name.json"
}

for b in $builds; do : >"$work/ratio-$b-empty"; : >"$work/ratio-$b-one"; : >"$work/time-$b-empty"; : >"$work/time-$b-one"; done
: >"$work/time-true"
: >"$work/time-floor"
for r in $(seq 1 "$rounds"); do
    note "round $r of $rounds"
    t_true=$(median_ms true /bin/true)
    t_floor=$(median_ms floor "$floor" "$work/one.rows" "$work/floor.png")
    echo "$t_true" >>"$work/time-true"
    echo "$t_floor" >>"$work/time-floor"
    for b in $builds; do
        s=$(sync_of "$b")
        t_empty=$(median_ms "$b-empty" "$s" --quiet --folder "$work/app-empty" "$work/empty")
        t_one=$(median_ms "$b-one" "$s" --quiet --folder "$work/app" "$work/one")
        echo "$t_empty" >>"$work/time-$b-empty"
        echo "$t_one" >>"$work/time-$b-one"
        awk -v a="$t_empty" -v b="$t_true" 'BEGIN { printf "%.3f\n", a / b }' >>"$work/ratio-$b-empty"
        awk -v a="$t_one" -v b="$t_floor" 'BEGIN { printf "%.3f\n", a / b }' >>"$work/ratio-$b-one"
    done
done
record wall_true "$(median <"$work/time-true")"
record wall_floor "$(median <"$work/time-floor")"
for b in $builds; do
    for s in empty one; do
        record "wall_${b}_$s" "$(median <"$work/time-$b-$s")"
        record "ratio_${b}_$s" "$(median <"$work/ratio-$b-$s")"
    done
done

echo
echo "Fixed-cost benchmark ($rounds round(s) of $runs runs, medians, ms)"
echo "/bin/true $(value wall_true); libpng alone writing the map file $(value wall_floor)"
for b in $builds; do
    build_name "$b"
    echo "  empty HotSync $(value "wall_${b}_empty"): $(value "ratio_${b}_empty") x /bin/true (target <= 1.5)"
    echo "  one map into 100 maps $(value "wall_${b}_one"): $(value "ratio_${b}_one") x libpng alone (target <= 1.5)"
done
echo "(all figures also in $results)"
