#!/usr/bin/env bash
# Library-scale benchmark: what a HotSync costs as the library grows. For
# libraries of 1,000, 10,000 and 50,000 typical maps (real map files with
# their own identities, made once by syncing batches of them and kept):
#
#   new    a handheld of one map the library does not hold yet;
#   same   the same handheld again: nothing changed on the handheld (its map
#          is converted again, as every HotSync converts every map);
#   cold   the same again with the library's files out of the page cache
#          (veltrin-evict-pages, not timed: posix_fadvise DONTNEED on each
#          file; the system's cache of names and inodes stays warm);
#   list   the floor: the data folder listed once (ls -f, no sorting, no
#          look at the files).
#
# After each build's turn the new map's files are removed, one map already
# in the library is synced and every file of the library is read once (none
# of it timed), so that every turn finds the library as it was, in the page
# cache. The scenarios are interleaved over the rounds and the medians
# shown; with --baseline the veltrin-sync of another build is timed in the
# same rounds, side by side, on the same libraries.
#
# Usage: bench/library_scale.sh [--quick] [--rounds N] [--sizes "N..."] [--baseline BUILD] [--work DIR]
#   --quick          libraries of 100 and 1,000 maps, one round: a smoke run
#   --rounds N       timed rounds (default 7)
#   --sizes "N..."   the library sizes (default "1000 10000 50000")
#   --baseline BUILD also time BUILD/host/veltrin-sync
#   --work DIR       where handhelds and libraries go (default build/library-scale)
# VELTRIN_BUILD names the build folder (default build/).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/whole_sync_common.sh"
work=$build/library-scale
rounds=7
sizes="1000 10000 50000"
baseline=
quick_mode() { rounds=1 sizes="100 1000"; }
bench_options '[--quick] [--rounds N] [--sizes "N..."] [--baseline BUILD] [--work DIR]' "$@"

evict=$build/bench/veltrin-evict-pages
require_programs "$sync" "$maker" "$evict"
use_baseline "$baseline"
prepare_work "$work"

note "handhelds"
handheld new-map describe typical 1 99999
handheld old-map describe typical 1 1

for size in $sizes; do library "$size" 5000 >/dev/null; done

run_sync() { "$(sync_of "$1")" --quiet --folder "$2" "$3"; }
run_new() { run_sync "$1" "$2" "$work/new-map"; }
run_same() { run_new "$@"; }
run_cold() { run_new "$@"; }
run_list() { ls -f "$2/Data" >/dev/null; }
# Back to the library as it was: the new map's files go, a map it holds is
# synced again so that the pages and the index page no longer name it, and
# every file is read into the page cache.
restore() {
    rm -f "$1"/Data/99999*
    "$sync" --quiet --folder "$1" "$work/old-map"
    find "$1" -type f -print0 | xargs -0 cat >/dev/null
}

# A run stopped part way may have left the new map in a library.
for size in $sizes; do
    restore "$work/library-$size"
    for b in $builds; do for s in new same cold; do : >"$work/time-$b-$s-$size"; done; done
    : >"$work/time-list-$size"
done
# The baseline first in each round so that neither build always finds the
# other's changes before it.
for r in $(seq 1 "$rounds"); do
    note "round $r of $rounds"
    for size in $sizes; do
        lib=$work/library-$size
        for b in $builds; do
            for s in new same cold; do
                [ "$s" = cold ] && "$evict" "$lib" >/dev/null
                measure "run_$s" "$b" "$lib" >>"$work/time-$b-$s-$size"
            done
            restore "$lib"
        done
        measure run_list this "$lib" >>"$work/time-list-$size"
    done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
for size in $sizes; do
    for b in $builds; do
        for s in new same cold; do
            record "wall_${b}_${s}_$size" "$(cut -d' ' -f1 "$work/time-$b-$s-$size" | median)"
            record "cpu_${b}_${s}_$size" "$(cut -d' ' -f2 "$work/time-$b-$s-$size" | median)"
        done
    done
    record "wall_list_$size" "$(cut -d' ' -f1 "$work/time-list-$size" | median)"
done

echo
echo "Library-scale benchmark ($rounds round(s), medians; wall ms, processor ms in brackets)"
for b in $builds; do
    build_name "$b"
    for size in $sizes; do
        printf '  %6d maps: new %s (%s), nothing changed %s (%s), cold cache %s (%s); listing the folder %s; new vs listing %s\n' \
            "$size" "$(value "wall_${b}_new_$size")" "$(value "cpu_${b}_new_$size")" \
            "$(value "wall_${b}_same_$size")" "$(value "cpu_${b}_same_$size")" \
            "$(value "wall_${b}_cold_$size")" "$(value "cpu_${b}_cold_$size")" "$(value "wall_list_$size")" \
            "$(ratio "$(value "wall_${b}_new_$size")" "$(value "wall_list_$size")")"
    done
    first=${sizes%% *}
    last=${sizes##* }
    echo "  new map, $last vs $first maps: $(ratio "$(value "wall_${b}_new_$last")" "$(value "wall_${b}_new_$first")")" \
        "(targets: 10,000 <= 60 ms, 50,000 <= 150 ms, nothing changed the same)"
done
if [ -n "$baseline" ]; then
    for size in $sizes; do
        echo "  $size maps, this build vs baseline: new $(ratio "$(value "wall_this_new_$size")" "$(value "wall_baseline_new_$size")")," \
            "nothing changed $(ratio "$(value "wall_this_same_$size")" "$(value "wall_baseline_same_$size")")," \
            "cold $(ratio "$(value "wall_this_cold_$size")" "$(value "wall_baseline_cold_$size")")"
    done
fi
echo "(all figures also in $results)"
