#!/usr/bin/env bash
# Whole-sync benchmarks: the real veltrin-sync on handheld folders made by
# veltrin-handheld from descriptions that bench/make_description.sh writes.
#
#   sync of 100 typical maps into an empty library, against libpng alone
#     encoding the pictures of those maps (veltrin-png-floor, which also checks
#     that it produces exactly the bytes of each map file);
#   the same with one of the 100 the largest map (2859 x 2859), for its memory;
#   sync of one typical map, against Graphviz (neato -n2 -Tpng) drawing the
#     same map at the same node positions, once per map and 100 in one run;
#   one new map into libraries of 1,000 and 10,000 desktop maps;
#   a handheld of 1,000 records, with a check that every map was converted
#     and has its XML file and its row in the index page.
#
# The timed runs are interleaved over the rounds (the machine is noisy) and
# the medians are shown. Peak memory comes from /usr/bin/time -v, instruction
# counts from valgrind --tool=callgrind (stable from run to run).
#
# Usage: bench/whole_sync.sh [--quick] [--rounds N] [--no-callgrind] [--work DIR]
#   --quick         small sizes, one round, one instruction count: a smoke run
#   --rounds N      timed rounds (default 9)
#   --no-callgrind  no instruction counts
#   --work DIR      where handhelds and libraries go (default build/whole-sync;
#                   the libraries are kept there and made again only when
#                   the map or its description script change)
# VELTRIN_BUILD names the build folder (default build/).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/whole_sync_common.sh"
work=$build/whole-sync
rounds=9
quick=0
callgrind=1
quick_mode() { quick=1 rounds=1; }
bench_options "[--quick] [--rounds N] [--no-callgrind] [--work DIR]" "$@"

if [ $quick -eq 1 ]; then
    sync_maps=10 small_library=20 large_library=200 big_handheld=50 batch=100
else
    sync_maps=100 small_library=1000 large_library=10000 big_handheld=1000 batch=1000
fi

floor=$build/bench/veltrin-png-floor
require_programs "$sync" "$maker" "$floor"
for tool in /usr/bin/time neato; do
    command -v "$tool" >/dev/null || { echo "missing $tool (packages time, graphviz)" >&2; exit 1; }
done
[ $callgrind -eq 0 ] || require_valgrind
prepare_work "$work"

# ---- Inputs ------------------------------------------------------------------

note "handhelds"
handheld sync-typical describe typical "$sync_maps"
handheld sync-largest eval 'describe typical $((sync_maps - 1)); describe largest 1 "$sync_maps"'
handheld one-typical describe typical 1
handheld new-map describe typical 1 99999
handheld big-handheld describe typical "$big_handheld"

small=$(library "$small_library" "$batch")
large=$(library "$large_library" "$batch")

note "graph for neato"
"$root/bench/map_to_dot.sh" "$root/bench/maps/typical.txt" >"$work/typical.dot"
for n in $(seq 1 "$sync_maps"); do sed "s/^digraph map/digraph map$n/" "$work/typical.dot"; done >"$work/typical-many.dot"

# ---- Runs --------------------------------------------------------------------

# The scenarios: each leaves its outputs behind for the checks below. The
# program of each runs under the command in wrap, if any.
wrap=()
run_sync_typical() { rm -rf "$work/app-typical"; "${wrap[@]}" "$sync" --folder "$work/app-typical" "$work/sync-typical" >/dev/null; }
run_sync_largest() { rm -rf "$work/app-largest"; "${wrap[@]}" "$sync" --folder "$work/app-largest" "$work/sync-largest" >/dev/null; }
run_sync_one() { rm -rf "$work/app-one"; "${wrap[@]}" "$sync" --folder "$work/app-one" "$work/one-typical" >/dev/null; }
run_neato_one() { "${wrap[@]}" neato -n2 -Tpng "$work/typical.dot" -o "$work/typical-neato.png"; }
run_neato_many() {
    rm -rf "$work/neato-many"
    mkdir "$work/neato-many"
    (cd "$work/neato-many" && "${wrap[@]}" neato -n2 -Tpng -O ../typical-many.dot)
}
# One new map into a library; afterwards its three files go again, so that
# the next run finds the same library (its pages and index page are mended by the next run).
run_new_into() {
    "${wrap[@]}" "$sync" --folder "$1" "$work/new-map" >/dev/null
    rm -f "$1"/Data/99999*
}
run_new_small() { run_new_into "$small"; }
run_new_large() { run_new_into "$large"; }
run_big_handheld() { rm -rf "$work/app-big"; "${wrap[@]}" "$sync" --folder "$work/app-big" "$work/big-handheld" >/dev/null; }

wall_ms() { measure "$@" | cut -d' ' -f1; }

# Peak resident memory in KiB.
peak_kib() {
    wrap=(/usr/bin/time -v -o "$work/time.txt")
    "$1"
    wrap=()
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}


# libpng alone on the pictures of the last sync: wall and processor time per
# map in milliseconds, each the median of three rounds.
floor_per_map() {
    "$floor" --repeat 3 "$work"/app-typical/Data/*.png |
        awk '$1 == "per-map-us" { wall = $2 } $1 == "cpu-per-map-us" { cpu = $2 } END { print wall / 1000, cpu / 1000 }'
}

# Each round runs every scenario once; the sync of the 100 maps is followed
# at once by libpng alone on its pictures, so that each round gives one ratio
# of the two, measured side by side.
timed="sync_typical floor sync_one neato_one neato_many new_small new_large"
for scenario in $timed; do : >"$work/time-$scenario"; done
: >"$work/ratio-floor"
for r in $(seq 1 "$rounds"); do
    note "round $r of $rounds"
    for scenario in $timed; do
        if [ "$scenario" = floor ]; then
            floor_per_map >>"$work/time-floor"
            paste -d' ' <(tail -1 "$work/time-sync_typical") <(tail -1 "$work/time-floor") |
                awk -v n="$sync_maps" '{ printf "%.3f %.3f\n", $1 / n / $3, $2 / n / $4 }' >>"$work/ratio-floor"
        else
            measure "run_$scenario" >>"$work/time-$scenario"
        fi
    done
done
for scenario in $timed; do
    record "wall_$scenario" "$(cut -d' ' -f1 "$work/time-$scenario" | median)"
    record "cpu_$scenario" "$(cut -d' ' -f2 "$work/time-$scenario" | median)"
done
record ratio_floor_wall "$(cut -d' ' -f1 "$work/ratio-floor" | median)"
record ratio_floor_cpu "$(cut -d' ' -f2 "$work/ratio-floor" | median)"

note "handheld of $big_handheld records"
record wall_big_handheld "$(wall_ms run_big_handheld)"

note "floor check"
floor_report=$("$floor" "$work"/app-typical/Data/*.png) || { echo "$floor_report" >&2; echo "libpng alone does not give the map files' bytes" >&2; exit 1; }
record floor_identical "$(echo "$floor_report" | awk '$1 == "identical" { print $2 }')"

note "peak memory"
for scenario in sync_typical sync_largest new_small new_large big_handheld neato_one; do
    record "peak_$scenario" "$(peak_kib "run_$scenario")"
done

# ---- Checks of the 1,000-record handheld ---------------------------------------

data=$work/app-big/Data
pngs=$(find "$data" -name '*.png' | wc -l)
xmls=$(find "$data" -name '*.xml' | wc -l)
pages=$(find "$data" -name '*.html' | wc -l)
rows=$(grep -c '<TD><A HREF="Data/' "$work/app-big/View your Veltrins.html" || true)
record big_maps "$pngs"
record big_xml "$xmls"
record big_pages "$pages"
record big_index_rows "$rows"
for count in "$pngs" "$xmls" "$pages" "$rows"; do
    [ "$count" -eq "$big_handheld" ] || { echo "the $big_handheld-record handheld left $pngs maps, $xmls XML files, $pages pages, $rows index rows" >&2; exit 1; }
done

# ---- Instruction counts --------------------------------------------------------

instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.err"
    awk '/Collected :/ { print $NF }' "$work/callgrind.err"
}
if [ $callgrind -eq 1 ]; then
    note "instruction counts"
    rm -rf "$work/app-typical"
    record ir_sync_typical "$(instructions "$sync" --folder "$work/app-typical" "$work/sync-typical")"
    # Only the encoding itself, not the reading of the files.
    record ir_floor "$(instructions --collect-atstart=no --toggle-collect='EncodeMapRows*' \
        "$floor" "$work"/app-typical/Data/*.png)"
    if [ $quick -eq 0 ]; then
        rm -rf "$work/app-one"
        record ir_sync_one "$(instructions "$sync" --folder "$work/app-one" "$work/one-typical")"
        record ir_neato_one "$(instructions neato -n2 -Tpng "$work/typical.dot" -o "$work/typical-neato.png")"
        record ir_new_small "$(instructions "$sync" --folder "$small" "$work/new-map")"
        rm -f "$small"/Data/99999*
        record ir_new_large "$(instructions "$sync" --folder "$large" "$work/new-map")"
        rm -f "$large"/Data/99999*
    fi
fi

# ---- Report --------------------------------------------------------------------

# The targets hold for the full sizes; a quick run only shows that all works.
target() { [ $quick -eq 1 ] || echo " (target $1)"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
per_map=$(awk -v t="$(value wall_sync_typical)" -v n="$sync_maps" 'BEGIN { printf "%.3f", t / n }')
neato_many_per_map=$(awk -v t="$(value wall_neato_many)" -v n="$sync_maps" 'BEGIN { printf "%.3f", t / n }')
big_per_map=$(awk -v t="$(value wall_big_handheld)" -v n="$big_handheld" 'BEGIN { printf "%.3f", t / n }')
record per_map_sync_typical "$per_map"

cat <<REPORT

Whole-sync benchmarks ($( [ $quick -eq 1 ] && echo "quick mode, " )$rounds round(s), medians)

sync of $sync_maps typical maps into an empty library: $(value wall_sync_typical) ms, $per_map ms per map (processor $(value cpu_sync_typical) ms)
libpng alone encoding the same pictures: $(value wall_floor) ms per map, processor $(value cpu_floor) ms ($(value floor_identical) of $sync_maps byte-identical to the map files)
  time per map vs libpng alone, side by side in each round: $(value ratio_floor_wall)$(target "<= 1.5"); processor time $(value ratio_floor_cpu)
  (the same from the medians of all rounds: $(ratio "$per_map" "$(value wall_floor)"))
sync of one typical map: $(value wall_sync_one) ms
neato -n2 -Tpng, the same map: $(value wall_neato_one) ms; $sync_maps maps in one run: $neato_many_per_map ms per map
  neato (one map) vs our time per map: $(ratio "$(value wall_neato_one)" "$per_map") x faster$(target ">= 20")
  neato ($sync_maps in one run) vs our time per map: $(ratio "$neato_many_per_map" "$per_map") x
  neato vs our sync of one map: $(ratio "$(value wall_neato_one)" "$(value wall_sync_one)") x
one new map into $small_library desktop maps: $(value wall_new_small) ms
one new map into $large_library desktop maps: $(value wall_new_large) ms
  ratio: $(ratio "$(value wall_new_large)" "$(value wall_new_small)")$(target "<= 12")
handheld of $big_handheld records: $(value wall_big_handheld) ms, $big_per_map ms per map; $(value big_maps) maps, $(value big_xml) XML files, $(value big_pages) pages, $(value big_index_rows) index rows

peak memory (MiB): $sync_maps typical $(mib "$(value peak_sync_typical)"); $sync_maps with the largest $(mib "$(value peak_sync_largest)")$(target "<= 24");
  new into $small_library $(mib "$(value peak_new_small)"); new into $large_library $(mib "$(value peak_new_large)")$(target "<= 64");
  $big_handheld records $(mib "$(value peak_big_handheld)"); neato one map $(mib "$(value peak_neato_one)")
REPORT
if [ $callgrind -eq 1 ]; then
    cat <<REPORT
instructions: sync of $sync_maps $(value ir_sync_typical); libpng alone on them $(value ir_floor) (ratio $(ratio "$(value ir_sync_typical)" "$(value ir_floor)"))
REPORT
    if [ $quick -eq 0 ]; then
        cat <<REPORT
  sync of one map $(value ir_sync_one); neato one map $(value ir_neato_one) (ratio $(ratio "$(value ir_neato_one)" "$(value ir_sync_one)"))
  new into $small_library $(value ir_new_small); new into $large_library $(value ir_new_large) (ratio $(ratio "$(value ir_new_large)" "$(value ir_new_small)"))
REPORT
    fi
fi
echo "(all figures also in $results)"
