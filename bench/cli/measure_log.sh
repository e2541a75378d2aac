#!/usr/bin/env bash
# CPU time of `meterctl log` per meter at one reading a second, measured
# against metersim: an RTD 590 and a two-channel thermocouple 521, each
# writing its CSV, first alone, then also publishing to a local mosquitto
# (started here on a free port with a temporary configuration).
# Usage: bench/cli/measure_log.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build/release}
seconds=${2:-60}
meterctl="$build/cli/meterctl"
metersim="$build/simulator/metersim"
[[ -x "$meterctl" && -x "$metersim" ]] || { echo "build meterctl and metersim in $build first" >&2; exit 1; }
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
    local name=$1 family=$2 model=$3
    shift 3
    local link="$work/$name-meter"
    "$metersim" "$family" --model "$model" --link "$link" > /dev/null &
    pids+=($!)
    for _ in $(seq 50); do [[ -e "$link" ]] && break; sleep 0.1; done
    "$meterctl" log --port "$link" --csv "$work/$name.csv" "$@" 2> "$work/$name.err" &
    local pid=$!
    pids+=($pid)
    for _ in $(seq 100); do [[ -s "$work/$name.csv" ]] && [[ $(wc -l < "$work/$name.csv") -ge 3 ]] && break; sleep 0.1; done
    local rows_before before after rows_after
    rows_before=$(wc -l < "$work/$name.csv")
    before=$(cpu_ns "$pid")
    sleep "$seconds"
    after=$(cpu_ns "$pid")
    rows_after=$(wc -l < "$work/$name.csv")
    local rss
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    kill -TERM "$pid"
    awk -v t=$((after - before)) -v s="$seconds" -v n=$((rows_after - rows_before)) -v name="$name" -v rss="$rss" \
        'BEGIN {printf "%-16s %4d rows in %d s, CPU %.3f s = %.3f %% of one core, resident %d KiB\n", name, n, s, t / 1e9, 100 * t / 1e9 / s, rss}'
}

measure rtd-590 rtd 590
measure tc-521 tc 521
measure rtd-590-mqtt rtd 590 --mqtt "mqtt://127.0.0.1:$port" --mqtt-queue "$work/queue-rtd"
measure tc-521-mqtt tc 521 --mqtt "mqtt://127.0.0.1:$port" --mqtt-queue "$work/queue-tc" --mqtt-discovery
