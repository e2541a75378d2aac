#!/usr/bin/env bash
# CPU time of a desktop program recording one meter at one row a second with
# publishing off and on: dk590 against an RTD 590 sending a frame a second and
# pellorvane against a two-channel thermocouple 521, each offscreen with --run
# (every decoded frame is published), against metersim
# on a pseudo-terminal and a local mosquitto (started here on a free port
# with a temporary configuration).
# Usage: bench/monitoring/measure_desktop_publish.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build/release}
seconds=${2:-60}
dk590="$build/dk590/dk590"
pellorvane="$build/pellorvane/pellorvane"
metersim="$build/simulator/metersim"
for program in "$dk590" "$pellorvane" "$metersim"; do
    [[ -x "$program" ]] || { echo "build $program first" >&2; exit 1; }
done
command -v mosquitto >/dev/null || { echo "mosquitto is missing (scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" > "$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" > "$work/mosquitto.log" 2>&1 &
pids+=($!)

# Nanoseconds on a CPU, summed over the threads (schedstat counts exactly;
# utime/stime only sample at the clock tick).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }

measure() {
    local name=$1 program=$2 sim=$3
    shift 3
    local data="$work/$name"
    mkdir -p "$data"
    # One row a second in the real-time list (DK590) and in the graph and table (Pellorvane).
    printf '[RealTime]\r\nSampling Rate=1\r\n' > "$data/dk590.INI"
    printf '[PELLORVANE]\r\nGraphingRate=1\r\nListingRate=1\r\nMaxScale=100\r\nMinScale=-20\r\nShowReso=0\r\nLastConnectedPort=0\r\nLastModel=521\r\n' \
        > "$data/Pellorvane.ini"
    # metersim prints its pseudo-terminal's path on its first line.
    # shellcheck disable=SC2086
    "$metersim" $sim > "$data/sim.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$data/sim.out" ]] && break; sleep 0.1; done
    local pty
    pty=$(head -n 1 "$data/sim.out")
    "$program" -platform offscreen --port "$pty" --data-dir "$data" --run --log-status "$@" 2> "$data/err" &
    local pid=$!
    pids+=($pid)
    # Settled: the link is up and some readings went by.
    for _ in $(seq 100); do grep -q "connected" "$data/err" 2>/dev/null && break; sleep 0.1; done
    sleep 5
    local before after rss
    before=$(cpu_ns "$pid")
    sleep "$seconds"
    after=$(cpu_ns "$pid")
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    kill -TERM "$pid"
    awk -v t=$((after - before)) -v s="$seconds" -v name="$name" -v rss="$rss" \
        'BEGIN {printf "%-22s %d s, CPU %.3f s = %.3f %% of one core, resident %d KiB\n", name, s, t / 1e9, 100 * t / 1e9 / s, rss}'
}

measure dk590 "$dk590" "rtd --model 590 --frame-interval 1"
measure dk590-mqtt "$dk590" "rtd --model 590 --frame-interval 1" --mqtt "mqtt://127.0.0.1:$port" --meter-id bench-dk
measure pellorvane "$pellorvane" "tc --model 521"
measure pellorvane-mqtt "$pellorvane" "tc --model 521" --mqtt "mqtt://127.0.0.1:$port" --meter-id bench-pv
