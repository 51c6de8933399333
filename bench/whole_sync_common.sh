# Shell helpers of the benchmarks that run the real programs (whole_sync.sh,
# live_sync.sh, usb_sync.sh, library_scale.sh, memory.sh, fixed_cost.sh),
# sourced by them: their command line, the programs checked, the work folder
# with its own settings and its results file, the figures recorded and read
# back, medians, the processor time of the programs a shell has waited for,
# handhelds and libraries of benchmark maps, one run timed, the build
# measured beside a baseline, and the folder sync and the waits of the live
# HotSyncs.
#
# Sourcing it makes the script stop at the first failure, and sets build (the
# build folder: VELTRIN_BUILD, default build/), sync (its veltrin-sync) and
# maker (its veltrin-handheld).
set -euo pipefail
shopt -s inherit_errexit
build=${VELTRIN_BUILD:-$root/build}
sync=$build/host/veltrin-sync
maker=$build/tools/veltrin-handheld

# bench_options USAGE ARG...: the script's command line, against its usage
# (the options in brackets, as "[--quick] [--rounds N] [--work DIR]"). Each
# option the usage names sets its variable: --rounds N rounds, --runs N runs,
# --sizes "N..." sizes, --cpu N pin (taskset on CPU N), --no-callgrind
# callgrind=0, --baseline BUILD baseline, --work DIR work; --quick calls the
# script's quick_mode, in its place among the options, so that an option
# after it overrides it. Any other argument prints the usage and fails.
bench_options() {
    local usage=$1
    shift
    while [ $# -gt 0 ]; do
        case " $usage " in
        *"[$1]"* | *"[$1 "*) ;;
        *) echo "usage: $0 $usage" >&2; exit 2 ;;
        esac
        case $1 in
        --quick | --no-callgrind) ;;
        *) [ $# -ge 2 ] || { echo "usage: $0 $usage" >&2; exit 2; } ;;
        esac
        case $1 in
        --quick) quick_mode ;;
        --no-callgrind) callgrind=0 ;;
        --rounds) rounds=$2; shift ;;
        --runs) runs=$2; shift ;;
        --sizes) sizes=$2; shift ;;
        --cpu) pin=(taskset -c "$2"); shift ;;
        --baseline) baseline=$2; shift ;;
        --work) work=$2; shift ;;
        esac
        shift
    done
}

# require_programs PROGRAM...: each must have been built.
require_programs() {
    local program
    for program in "$@"; do
        [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 1; }
    done
}

require_valgrind() {
    command -v valgrind >/dev/null || { echo "missing valgrind" >&2; exit 1; }
}

# prepare_work FOLDER: work becomes its absolute path, results an empty
# results.txt in it. The host keeps its settings under XDG_CONFIG_HOME and
# its memory of the font files under XDG_CACHE_HOME: folders of our own, so
# that no other program's HotSyncs change them between two runs.
prepare_work() {
    mkdir -p "$1"
    work=$(cd "$1" && pwd)
    export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
    results=$work/results.txt
    : >"$results"
}

note() { echo "-- $*" >&2; }
record() { echo "$1 $2" >>"$results"; }
value() { awk -v key="$1" '$1 == key { print $2 }' "$results" | tail -1; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The processor time (user and system) of the programs a shell ran, in
# milliseconds, from the second line of the output of its `times`.
children_ms() { awk 'NR == 2 { split($1 " " $2, t, /[ms ]+/); printf "%.3f", (t[1] * 60 + t[2] + t[3] * 60 + t[4]) * 1000 }' "$1"; }

# handheld NAME DESCRIBE...: a handheld folder in the work folder from the
# description that the command writes (made again on every run: it is
# quick). Needs maker, the veltrin-handheld program.
handheld() {
    local name=$1
    shift
    "$@" >"$work/$name.txt"
    rm -rf "$work/$name"
    "$maker" "$work/$name.txt" "$work/$name" >/dev/null
}

describe() { "$root/bench/make_description.sh" "$@"; }

# library SIZE BATCH: the folder of a library of SIZE typical maps in the
# work folder, made by syncing batches of BATCH of them with sync, and kept
# while the map and its description stay the same.
library() {
    local size=$1 batch=$2 folder=$work/library-$1
    local stamp
    stamp="$(cat "$root/bench/maps/typical.txt" "$root/bench/make_description.sh" | sha1sum | cut -c1-40) $size"
    if [ -f "$folder.stamp" ] && [ "$(cat "$folder.stamp")" = "$stamp" ]; then
        echo "$folder"
        return
    fi
    note "library of $size maps"
    rm -rf "$folder" "$folder.stamp"
    local first=1
    while [ "$first" -le "$size" ]; do
        local count=$((size - first + 1))
        [ "$count" -gt "$batch" ] && count=$batch
        handheld library-batch describe typical "$count" "$first"
        "$sync" --quiet --folder "$folder" "$work/library-batch"
        first=$((first + count))
    done
    local made
    made=$(find "$folder/Data" -name '*.png' | wc -l)
    [ "$made" -eq "$size" ] || { echo "library of $size holds $made maps" >&2; exit 1; }
    echo "$stamp" >"$folder.stamp"
    echo "$folder"
}

# measure COMMAND...: one run of the command, its wall time and the
# processor time (user and system) of the programs it ran, in milliseconds.
measure() {
    local start end
    start=$(date +%s%N)
    times >"$work/times.before"
    "$@"
    times >"$work/times.after"
    end=$(date +%s%N)
    awk -v wall=$(((end - start) / 1000)) -v before="$(children_ms "$work/times.before")" \
        -v after="$(children_ms "$work/times.after")" 'BEGIN { printf "%.2f %.2f\n", wall / 1000, after - before }'
}

# use_baseline BUILD: builds becomes "this", or "this baseline" when BUILD is
# given; sync_of NAME is the veltrin-sync of each.
use_baseline() {
    baseline=$1
    builds="this"
    if [ -n "$baseline" ]; then
        require_programs "$baseline/host/veltrin-sync"
        builds="this baseline"
    fi
}
sync_of() { if [ "$1" = this ]; then echo "$sync"; else echo "$baseline/host/veltrin-sync"; fi; }
build_name() { if [ "$1" = baseline ]; then echo "baseline: $baseline"; else echo "this build: $build"; fi; }

# The live HotSyncs' helpers (live_sync.sh, usb_sync.sh). Each run leaves its
# library in $work/app-NAME and prints "WALL_MS CPU_MS": the wall time from
# start to end and veltrin-sync's processor time, which the subshell that ran
# it wrote to $work/times.
now_us() { echo "${EPOCHREALTIME/./}"; }
figures() { echo "$((($2 - $1) / 1000)).$((($2 - $1) % 1000 / 100)) $(children_ms "$work/times")"; }

# await FILE TEXT: waits until the file holds the text; fails after ten seconds.
await() {
    local tries=0
    until grep -q "$2" "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -lt 5000 ] || { echo "no \"$2\" in $1" >&2; cat "$1" >&2; exit 1; }
        sleep 0.002
    done
}

# run_folder: the folder sync of $work/handheld into $work/app-folder, under
# the commands in pin (none, or taskset); prints its figures.
run_folder() {
    local start end
    rm -rf "$work/app-folder"
    start=$(now_us)
    ( "${pin[@]}" "$sync" --quiet --folder "$work/app-folder" "$work/handheld"; times >"$work/times" )
    end=$(now_us)
    figures "$start" "$end"
}
