#!/usr/bin/env bash
# Live HotSync benchmark: a handheld of 100 typical maps synced by the real
# veltrin-sync from its folder, and the same handheld played by the handheld
# simulator to veltrin-sync --listen over each transport, one after the
# other in every round, each into an empty library:
#
#   folder       veltrin-sync --folder APP HANDHELD
#   serial-tcp   veltrin-sync --listen serial-tcp:PORT, the simulator's serial HotSync over loopback TCP
#   net          veltrin-sync --listen net:PORT, the simulator's network HotSync over loopback TCP
#   serial       veltrin-sync --listen serial:PTY, the simulator's serial HotSync on a pseudo-terminal
#
# A live HotSync's wall time runs from the simulator's start (the HotSync
# button pressed) to veltrin-sync's exit; veltrin-sync is already waiting
# then, so like the folder sync each figure holds one program's start. The
# processor time is veltrin-sync's own (user and system), from bash's
# `times` in a subshell that runs only it. Every live library is checked to
# be the folder sync's, file for file. The ratios to the folder sync are
# taken in each round and their medians shown, beside the medians of all
# rounds.
#
# On a pseudo-terminal the simulator makes the line and veltrin-sync opens it
# afterwards, clearing what came before, so the simulator's wake-up that
# counts is a repetition: it repeats every --ack-timeout, here 20 ms, so
# that the wait for it stays small. Its figures are shown for comparison;
# the targets are those of loopback TCP.
#
# The protocol adds two costs: its own instructions, which valgrind's
# callgrind counts (steady from run to run: the folder sync and a HotSync
# over each TCP transport, veltrin-sync's instructions only), and the round
# trips on the line, each a wake-up of the other program: over a serial line
# every fragment of at most 1024 bytes waits for its acknowledgement, about
# 1,300 round trips for 100 typical maps. What a round trip costs depends on
# the machine's scheduler more than on the programs: --cpu N runs every
# program on CPU N, so that no wake-up goes to another processor.
#
# Usage: bench/live_sync.sh [--quick] [--rounds N] [--cpu N] [--no-callgrind] [--work DIR]
#   --quick         10 maps, one round, no instruction counts: a smoke run
#   --rounds N      rounds (default 11)
#   --cpu N         every program on CPU N (taskset)
#   --no-callgrind  no instruction counts
#   --work DIR      where handhelds and libraries go (default build/live-sync)
# VELTRIN_BUILD names the build folder (default build/).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/whole_sync_common.sh"
work=$build/live-sync
rounds=11
quick=0
callgrind=1
pin=()
quick_mode() { quick=1 rounds=1 callgrind=0; }
bench_options "[--quick] [--rounds N] [--cpu N] [--no-callgrind] [--work DIR]" "$@"
maps=100
[ $quick -eq 1 ] && maps=10

simulator=$build/tools/simulator/veltrin-simulator
require_programs "$sync" "$maker" "$simulator"
[ $callgrind -eq 0 ] || require_valgrind
prepare_work "$work"

note "handheld of $maps typical maps"
handheld handheld describe typical "$maps"

# veltrin-sync --listen on the transport, in the background, under the
# commands in wrap (none, or valgrind); its process id in listener.
wrap=()
listen() {
    local transport=$1 app=$2
    rm -f "$work/listen.err"
    ( "${pin[@]}" "${wrap[@]}" "$sync" --listen "$transport" --wait 60 --folder "$app" >/dev/null 2>"$work/listen.err"
      times >"$work/times" ) &
    listener=$!
}

# A TCP port another program holds is given up for another.
run_tcp() {
    local kind=$1 app=$work/app-$1 port start end
    rm -rf "$app"
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        listen "$kind:$port" "$app"
        until grep -q "Waiting for a HotSync\|cannot listen" "$work/listen.err" 2>/dev/null; do sleep 0.002; done
        grep -q "Waiting for a HotSync" "$work/listen.err" && break
        wait "$listener" || true
    done
    start=$(now_us)
    "${pin[@]}" "$simulator" --wait 10 --ack-timeout "$ack_timeout" "$kind:$port" "$work/handheld" >/dev/null
    wait "$listener"
    end=$(now_us)
    figures "$start" "$end"
}

run_serial() {
    local app=$work/app-serial start end line
    rm -rf "$app"
    "${pin[@]}" "$simulator" --wait 10 --ack-timeout 0.02 pty "$work/handheld" >"$work/simulator.out" &
    local handheld=$!
    await "$work/simulator.out" "^ready pty "
    line=$(awk '/^ready pty / { print $3 }' "$work/simulator.out")
    listen "serial:$line" "$app"
    await "$work/listen.err" "Waiting for a HotSync"
    start=$(now_us)
    wait "$handheld"
    wait "$listener"
    end=$(now_us)
    figures "$start" "$end"
}

# The handheld's time-out for an acknowledgement: its own (2 s), and longer
# under valgrind, where the desktop runs some 50 times slower.
ack_timeout=2

runs="folder serial-tcp net serial"
for name in $runs; do : >"$work/time-$name"; done
for name in serial-tcp net serial; do : >"$work/ratio-$name"; done
for r in $(seq 1 "$rounds"); do
    note "round $r of $rounds"
    run_folder >>"$work/time-folder"
    run_tcp serial-tcp >>"$work/time-serial-tcp"
    run_tcp net >>"$work/time-net"
    run_serial >>"$work/time-serial"
    for name in serial-tcp net serial; do
        diff -r "$work/app-folder" "$work/app-$name" >/dev/null ||
            { echo "the $name HotSync left another library than the folder sync" >&2; exit 1; }
        paste -d' ' <(tail -1 "$work/time-$name") <(tail -1 "$work/time-folder") |
            awk '{ printf "%.3f %.3f\n", $1 / $3, $2 / $4 }' >>"$work/ratio-$name"
    done
done
for name in $runs; do
    record "wall_$name" "$(cut -d' ' -f1 "$work/time-$name" | median)"
    record "cpu_$name" "$(cut -d' ' -f2 "$work/time-$name" | median)"
done
for name in serial-tcp net serial; do
    record "ratio_wall_$name" "$(cut -d' ' -f1 "$work/ratio-$name" | median)"
    record "ratio_cpu_$name" "$(cut -d' ' -f2 "$work/ratio-$name" | median)"
done

# ---- Instruction counts ------------------------------------------------------

instructions() { awk '/Collected :/ { print $NF }' "$1"; }
if [ $callgrind -eq 1 ]; then
    note "instruction counts"
    rm -rf "$work/app-folder"
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-folder.out" \
        "$sync" --quiet --folder "$work/app-folder" "$work/handheld" 2>"$work/callgrind-folder.err"
    record ir_folder "$(instructions "$work/callgrind-folder.err")"
    ack_timeout=60
    for kind in serial-tcp net; do
        wrap=(valgrind --tool=callgrind --callgrind-out-file="$work/callgrind-$kind.out" --log-file="$work/callgrind-$kind.err")
        run_tcp "$kind" >/dev/null
        record "ir_$kind" "$(instructions "$work/callgrind-$kind.err")"
    done
    wrap=()
fi

# ---- Report --------------------------------------------------------------------

target() { [ $quick -eq 1 ] || echo " (target $1)"; }
percent() { awk -v r="$1" 'BEGIN { printf "%+.1f %%", (r - 1) * 100 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
ms() { awk -v t="$1" 'BEGIN { printf "%.1f ms", t }'; }
millions() { awk -v n="$1" 'BEGIN { printf "%.1f M", n / 1e6 }'; }
cat <<REPORT

Live HotSync benchmark ($( [ $quick -eq 1 ] && echo "quick mode, " )$rounds round(s), $maps typical maps, medians$( [ ${#pin[@]} -gt 0 ] && echo ", every program on CPU ${pin[2]}"))

folder sync: wall $(ms "$(value wall_folder)"), veltrin-sync's processor time $(ms "$(value cpu_folder)")
REPORT
for name in serial-tcp net serial; do
    case $name in
    serial) wall_target="" cpu_target="" aside=" (for comparison)" ;;
    serial-tcp) wall_target=$(target "<= +25 %") cpu_target=$(target "<= +15 %") aside="" ;;
    net) wall_target=$(target "<= +10 %") cpu_target=$(target "<= +10 %") aside="" ;;
    esac
    cat <<REPORT
$name: wall $(ms "$(value "wall_$name")"), processor $(ms "$(value "cpu_$name")")$aside
  against the folder sync in each round: wall $(percent "$(value "ratio_wall_$name")")$wall_target, processor $(percent "$(value "ratio_cpu_$name")")$cpu_target
REPORT
done
if [ $callgrind -eq 1 ]; then
    cat <<REPORT
veltrin-sync's instructions: folder sync $(millions "$(value ir_folder)"); serial-tcp $(millions "$(value ir_serial-tcp)") ($(percent "$(ratio "$(value ir_serial-tcp)" "$(value ir_folder)")")); net $(millions "$(value ir_net)") ($(percent "$(ratio "$(value ir_net)" "$(value ir_folder)")"))
REPORT
fi
echo "(all figures also in $results)"
