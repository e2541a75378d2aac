#!/usr/bin/env bash
# Whether a live link holds on a busy machine: two DK590 (one of them after a
# logger download) and two Pellorvane, each with a virtual meter of its own,
# record for SECONDS, optionally beside a busy loop on every core.  For each
# program it prints the link losses (lines saying the link or the port was
# lost; target 0) and the longest gap between two recorded rows (target: the
# recording rate + 1 s; DK590 records every 1 s, Pellorvane's table every 1 s).
# Usage: bench/serial/link_under_load.sh [BUILD_DIR] [SECONDS] [--busy]
set -euo pipefail

build=${1:-build/release}
seconds=${2:-300}
busy=0
[[ "${3:-}" == "--busy" ]] && busy=1
metersim="$build/simulator/metersim"
for p in "$metersim" "$build/dk590/dk590" "$build/pellorvane/pellorvane"; do
    [[ -x "$p" ]] || { echo "build dk590_app, pellorvane_app and metersim in $build first" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Sets pty; not called in a command substitution, so that the cleanup knows its pid.
start_meter() {   # name, metersim arguments...
    local name=$1; shift
    "$metersim" "$@" > "$work/$name.sim" &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/$name.sim" ]] && break; sleep 0.1; done
    pty=$(head -n1 "$work/$name.sim")
}

# Each line of standard error with the time it arrived (seconds, ms precision).
stamp() {
    while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%3N)" "$line"; done
}

start_program() {   # name, program, arguments...
    local name=$1 program=$2; shift 2
    mkdir -p "$work/$name"
    "$program" -platform offscreen --data-dir "$work/$name" --run --log-status "$@" 2> >(stamp > "$work/$name.log") &
    pids+=($!)
}

for i in 1 2; do
    start_meter "dk590-$i" rtd --model 590
    mkdir -p "$work/dk590-$i"
    printf '[RealTime]\r\nSampling Rate=1\r\n' > "$work/dk590-$i/dk590.INI"
    extra=()
    [[ $i == 2 ]] && extra=(--download)
    start_program "dk590-$i" "$build/dk590/dk590" --port "$pty" "${extra[@]}"
done
for i in 1 2; do
    start_meter "pellorvane-$i" tc --model 521
    mkdir -p "$work/pellorvane-$i"
    printf '[PELLORVANE]\r\nGraphingRate=1\r\nListingRate=1\r\nMaxScale=100\r\nMinScale=0\r\nShowReso=0\r\nLastConnectedPort=0\r\nLastModel=521\r\n' \
        > "$work/pellorvane-$i/Pellorvane.ini"
    start_program "pellorvane-$i" "$build/pellorvane/pellorvane" --port "$pty"
done

if ((busy)); then
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        pids+=($!)
    done
fi

echo "recording for $seconds s ($([[ $busy == 1 ]] && echo "busy loops on $(nproc) cores" || echo "no busy loops"))"
sleep "$seconds"

printf '%-14s %6s %12s %16s\n' program rows "link losses" "longest gap (s)"
for name in dk590-1 dk590-2 pellorvane-1 pellorvane-2; do
    log="$work/$name.log"
    rows=$(grep -cE '^[0-9.]+ [a-z0-9]+: row ' "$log" || true)
    # Counted from the first row on: before it, "No Connection" is the state at start.
    losses=$(awk '/: row / { started = 1 }
        started && /: (status 1 No Connection|status No Connection|port advice .*was lost)/ { n++ }
        END { print n + 0 }' "$log")
    # From the first row on, and after the download where there was one (the
    # recording waits while the logger memory is read).
    from=0
    grep -q 'download complete' "$log" && from=1
    gap=$(awk -v wait="$from" '/download complete/ { wait = 0; last = 0 }
        /: row / && !wait { if (last) { g = $1 - last; if (g > max) max = g } last = $1 }
        END { printf "%.2f", max }' "$log")
    printf '%-14s %6s %12s %16s\n' "$name" "$rows" "$losses" "$gap"
done
