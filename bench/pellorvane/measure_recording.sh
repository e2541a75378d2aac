#!/usr/bin/env bash
# Pellorvane's running costs, measured on the real program against metersim:
#   - time from start to the first recorded row with stored settings (--run presses Run
#     as soon as the stored meter answers),
#   - CPU time of the program while it polls and records at 1 s for SECONDS seconds,
#   - its resident memory at the end.
# Usage: bench/pellorvane/measure_recording.sh [BUILD_DIR] [SECONDS]
# Runs offscreen unless DISPLAY is set and OFFSCREEN=0.
set -euo pipefail

build=${1:-build/release}
seconds=${2:-60}
program="$build/pellorvane/pellorvane"
metersim="$build/simulator/metersim"
[[ -x "$program" && -x "$metersim" ]] || { echo "build pellorvane_app and metersim in $build first" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
app_pid=
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$metersim" tc --model 521 > "$work/sim.out" &
sim_pid=$!
for _ in $(seq 50); do [[ -s "$work/sim.out" ]] && break; sleep 0.1; done
pty=$(head -n1 "$work/sim.out")

# Stored settings: one point and one row a second, the meter on the first port.
printf '[PELLORVANE]\r\nGraphingRate=1\r\nListingRate=1\r\nMaxScale=100\r\nMinScale=0\r\nShowReso=0\r\nLastConnectedPort=0\r\nLastModel=521\r\n' \
    > "$work/Pellorvane.ini"

platform=(-platform offscreen)
[[ -n "${DISPLAY:-}" && "${OFFSCREEN:-1}" == 0 ]] && platform=()

start_ns=$(date +%s%N)
"$program" "${platform[@]}" --port "$pty" --data-dir "$work" --run --log-status 2> "$work/app.err" &
app_pid=$!

first_row_ms=
for _ in $(seq 200); do
    if grep -q $'^pellorvane: row 1\t' "$work/app.err"; then
        first_row_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
        break
    fi
    sleep 0.05
done
[[ -n "$first_row_ms" ]] || { echo "no row within 10 s" >&2; cat "$work/app.err" >&2; exit 1; }

# Nanoseconds on a CPU, summed over the program's threads (schedstat counts exactly;
# the utime/stime of /proc/PID/stat only sample at the clock tick).
cpu_ns() { cat /proc/"$app_pid"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
rows_before=$(grep -c $'^pellorvane: row ' "$work/app.err")
before=$(cpu_ns)
sleep "$seconds"
after=$(cpu_ns)
rows_after=$(grep -c $'^pellorvane: row ' "$work/app.err")
rss_kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status")
hwm_kib=$(awk '/^VmHWM:/ {print $2}' "/proc/$app_pid/status")

cpu_s=$(awk -v t=$((after - before)) 'BEGIN {printf "%.3f", t / 1e9}')
share=$(awk -v t=$((after - before)) -v s="$seconds" 'BEGIN {printf "%.3f", 100 * t / 1e9 / s}')
echo "first recorded row after start: ${first_row_ms} ms"
echo "rows recorded in ${seconds} s: $((rows_after - rows_before))"
echo "CPU over ${seconds} s: ${cpu_s} s (${share} % of one core)"
echo "resident memory: ${rss_kib} KiB (peak ${hwm_kib} KiB)"
