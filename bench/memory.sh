#!/usr/bin/env bash
# Memory benchmark: the peak resident memory of veltrin-sync (GNU time) on
# handhelds of 10,000 and 65,535 typical maps (the most a handheld database
# holds), each into an empty library, against the targets of 32 and 64 MiB.
# With --baseline the veltrin-sync of another build runs on the same
# handhelds. Each HotSync writes every map (three files each): the 65,535-map
# one takes minutes and about 1.3 GB of disk.
#
# Usage: bench/memory.sh [--quick] [--sizes "N..."] [--baseline BUILD] [--work DIR]
#   --quick          handhelds of 100 and 1,000 maps: a smoke run
#   --sizes "N..."   the handheld sizes (default "10000 65535")
#   --baseline BUILD also measure BUILD/host/veltrin-sync
#   --work DIR       work folder (default build/memory)
# VELTRIN_BUILD names the build folder (default build/).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/whole_sync_common.sh"
work=$build/memory
sizes="10000 65535"
baseline=
quick_mode() { sizes="100 1000"; }
bench_options '[--quick] [--sizes "N..."] [--baseline BUILD] [--work DIR]' "$@"

require_programs "$sync" "$maker"
command -v /usr/bin/time >/dev/null || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }
use_baseline "$baseline"
prepare_work "$work"

# peak_kib BUILD SIZE: the peak of one HotSync of the SIZE-map handheld into
# an empty library, in KiB; the library is checked to hold every map.
peak_kib() {
    local app=$work/app
    rm -rf "$app"
    /usr/bin/time -v -o "$work/time.txt" "$(sync_of "$1")" --quiet --folder "$app" "$work/handheld-$2"
    local made
    made=$(find "$app/Data" -name '*.png' | wc -l)
    [ "$made" -eq "$2" ] || { echo "the $2-map handheld left $made maps" >&2; exit 1; }
    rm -rf "$app"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}

for size in $sizes; do
    note "handheld of $size maps"
    "$root/bench/make_description.sh" typical "$size" >"$work/handheld-$size.txt"
    rm -rf "$work/handheld-$size"
    "$maker" "$work/handheld-$size.txt" "$work/handheld-$size" >/dev/null
    for b in $builds; do
        note "$b build, $size maps"
        record "peak_${b}_$size" "$(peak_kib "$b" "$size")"
    done
    rm -rf "$work/handheld-$size" "$work/handheld-$size.txt"
done

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
target_mib() { if [ "$1" -le 10000 ]; then echo 32; else echo 64; fi; }
echo
echo "Memory benchmark (peak resident memory, MiB)"
for b in $builds; do
    build_name "$b"
    for size in $sizes; do
        peak=$(value "peak_${b}_$size")
        t=$(target_mib "$size")
        echo "  $size maps: $(mib "$peak"): $(awk -v k="$peak" -v t="$t" 'BEGIN { printf "%.2f", k / 1024 / t }') x the target of $t MiB"
    done
done
echo "(all figures also in $results)"
