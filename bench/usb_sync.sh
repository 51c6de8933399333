#!/usr/bin/env bash
# USB HotSync benchmark: a handheld of 100 typical maps synced by the real
# veltrin-sync from its folder, and the same handheld played by the handheld
# simulator (NetSync framing, as nearly every USB handheld speaks) behind the
# tests' emulated USB handheld (a umockdev testbed, bench/usb_bus_main.cpp)
# to veltrin-sync --listen usb, one after the other in every round, each into
# an empty library. As in live_sync.sh, a USB HotSync's wall time runs from
# the simulator's start to veltrin-sync's exit, and the processor time is
# veltrin-sync's own; every USB library is checked to be the folder sync's;
# the ratios are taken in each round and their medians shown.
#
# The emulated bus answers every usbfs call of libusb through umockdev's
# socket: each bulk transfer costs a few round trips to the testbed's thread
# that a real kernel does not, so the figures bound the real cost from above.
# The fair figure is veltrin-sync's instructions (valgrind's callgrind, once
# each for the folder sync and the USB HotSync), split into umockdev's
# preloaded library and what is left, veltrin-sync's own and libusb's; the
# bridge's own time per exchange is in veltrin_bench (usb_bridge_bench.cpp).
#
# Usage: bench/usb_sync.sh [--quick] [--rounds N] [--no-callgrind] [--work DIR]
# VELTRIN_BUILD names the build folder (default build/).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/whole_sync_common.sh"
work=$build/usb-sync
rounds=11
quick=0
callgrind=1
pin=() # the folder sync runs on any processor
quick_mode() { quick=1 rounds=1 callgrind=0; }
bench_options "[--quick] [--rounds N] [--no-callgrind] [--work DIR]" "$@"
maps=100
[ $quick -eq 1 ] && maps=10

simulator=$build/tools/simulator/veltrin-simulator
bus=$build/bench/veltrin-usb-bus
require_programs "$sync" "$maker" "$simulator" "$bus"
[ $callgrind -eq 0 ] || require_valgrind
prepare_work "$work"

note "handheld of $maps typical maps"
handheld handheld describe typical "$maps"

wrap=()
run_usb() {
    local app=$work/app-usb start end line port
    # The last round's files go first, so that the waits read this round's.
    rm -rf "$app" "$work/listen.err" "$work/bus.out"
    "$bus" >"$work/bus.out" &
    local bed=$!
    await "$work/bus.out" "^ready "
    read -r _ port line <"$work/bus.out"
    ( env $line "${wrap[@]}" "$sync" --listen usb --wait 60 --folder "$app" >/dev/null 2>"$work/listen.err"
      times >"$work/times" ) &
    local listener=$!
    await "$work/listen.err" "Waiting for a HotSync"
    start=$(now_us)
    "$simulator" --wait 10 "net:$port" "$work/handheld" >/dev/null
    wait "$listener"
    end=$(now_us)
    kill "$bed"
    wait "$bed"
    figures "$start" "$end"
}

: >"$work/time-folder"
: >"$work/time-usb"
: >"$work/ratio-usb"
for r in $(seq 1 "$rounds"); do
    note "round $r of $rounds"
    run_folder >>"$work/time-folder"
    run_usb >>"$work/time-usb"
    diff -r "$work/app-folder" "$work/app-usb" >/dev/null ||
        { echo "the USB HotSync left another library than the folder sync" >&2; exit 1; }
    paste -d' ' <(tail -1 "$work/time-usb") <(tail -1 "$work/time-folder") |
        awk '{ printf "%.3f %.3f\n", $1 / $3, $2 / $4 }' >>"$work/ratio-usb"
done
for name in folder usb; do
    record "wall_$name" "$(cut -d' ' -f1 "$work/time-$name" | median)"
    record "cpu_$name" "$(cut -d' ' -f2 "$work/time-$name" | median)"
done
record ratio_wall_usb "$(cut -d' ' -f1 "$work/ratio-usb" | median)"
record ratio_cpu_usb "$(cut -d' ' -f2 "$work/ratio-usb" | median)"

# veltrin-sync's instructions in all, and those of umockdev's library.
instructions() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'; }
emulation() {
    callgrind_annotate --inclusive=no --threshold=100 "$1" 2>/dev/null |
        awk '/libumockdev-preload/ { gsub(",", "", $1); n += $1 } END { print n + 0 }'
}
if [ $callgrind -eq 1 ]; then
    note "instruction counts"
    rm -rf "$work/app-folder"
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-folder.out" --log-file="$work/callgrind-folder.err" \
        "$sync" --quiet --folder "$work/app-folder" "$work/handheld"
    record ir_folder "$(instructions "$work/callgrind-folder.out")"
    wrap=(valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-usb.out" --log-file="$work/callgrind-usb.err")
    run_usb >/dev/null
    wrap=()
    record ir_usb "$(instructions "$work/callgrind-usb.out")"
    record ir_usb_emulation "$(emulation "$work/callgrind-usb.out")"
fi
percent() { awk -v r="$1" 'BEGIN { printf "%+.1f %%", (r - 1) * 100 }'; }
value() { awk -v k="$1" '$1 == k { print $2 }' "$results"; }
echo "USB HotSync of $maps typical maps, medians of $rounds rounds:"
echo "  folder sync     wall $(value wall_folder) ms, processor $(value cpu_folder) ms"
echo "  --listen usb    wall $(value wall_usb) ms, processor $(value cpu_usb) ms"
echo "  usb vs folder   wall $(percent "$(value ratio_wall_usb)"), processor $(percent "$(value ratio_cpu_usb)")$([ $quick -eq 1 ] || echo ' (target: at most +15 % each)')"
if [ $callgrind -eq 1 ]; then
    millions() { awk -v n="$1" 'BEGIN { printf "%.1f M", n / 1e6 }'; }
    ours=$(( $(value ir_usb) - $(value ir_usb_emulation) ))
    echo "veltrin-sync's instructions: folder sync $(millions "$(value ir_folder)"); USB $(millions "$(value ir_usb)")," \
        "of which umockdev's library $(millions "$(value ir_usb_emulation)"); the rest $(millions "$ours")" \
        "($(percent "$(awk -v a="$ours" -v b="$(value ir_folder)" 'BEGIN { printf "%.4f", a / b }')") against the folder sync)"
fi
