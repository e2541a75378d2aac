#!/usr/bin/env bash
# Pellorvane's alarms, measured on the real program against metersim:
#   - latency: from the frame that crosses a high limit being decoded (the
#     frames' debug line, meter.tc.frames) to the alarm on the panel, the graph
#     and the status bars (meter.tc.alarm "shown", logged once they are set;
#     the repaint follows in the same turn of the event loop), over the
#     crossings of a ramp during LATENCY_SECONDS;
#   - CPU time of the program recording at 1 s for SECONDS seconds on the
#     same ramp: without alarms, with alarms set that stay quiet, and with a
#     limit the ramp crosses (an alarm raised and cleared every 8 s).
# Usage: bench/monitoring/pellorvane_alarm_latency.sh [BUILD_DIR] [SECONDS] [LATENCY_SECONDS]
set -euo pipefail

build=${1:-build/release}
seconds=${2:-120}
latency_seconds=${3:-60}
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

# T1 from 20 to 40 C and back every 8 s: a limit at 30 C is crossed upwards every 8 s.
start_meter() {
    "$metersim" tc --model 521 --ramp 20:40:4 > "$work/sim.out" &
    sim_pid=$!
    for _ in $(seq 50); do [[ -s "$work/sim.out" ]] && break; sleep 0.1; done
    pty=$(head -n1 "$work/sim.out")
}
stop() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
    : > "$work/sim.out"
}

# Stored settings: one point and one row a second, the meter on the first port.
write_settings() {
    rm -rf "$work/data"
    mkdir -p "$work/data"
    printf '[PELLORVANE]\r\nGraphingRate=1\r\nListingRate=1\r\nMaxScale=100\r\nMinScale=0\r\nShowReso=0\r\nLastConnectedPort=0\r\nLastModel=521\r\n' \
        > "$work/data/Pellorvane.ini"
}

run_program() { # log-file extra-options...
    local log=$1
    shift
    "$program" -platform offscreen --port "$pty" --data-dir "$work/data" --run --log-status "$@" 2> "$log" &
    app_pid=$!
    for _ in $(seq 200); do grep -q $'^pellorvane: row 1\t' "$log" && return 0; sleep 0.05; done
    echo "no row within 10 s" >&2
    cat "$log" >&2
    exit 1
}

# --- latency ---
write_settings
start_meter
QT_LOGGING_RULES="meter.tc.frames.debug=true;meter.tc.alarm.debug=true" \
QT_MESSAGE_PATTERN="%{time process} %{category} %{message}" \
    run_program "$work/latency.err" --alarm-high 30
sleep "$latency_seconds"
stop
# A raise is an alarm line that shows something after one that showed nothing.
awk '
    $2 == "meter.tc.frames" { frame = $1 }
    $2 == "meter.tc.alarm" {
        ringing = ($0 !~ /shown ""$/)
        if (ringing && !was && frame != "") { printf "%.0f\n", ($1 - frame) * 1000 }
        was = ringing
    }' "$work/latency.err" > "$work/latencies"
count=$(wc -l < "$work/latencies")
[[ "$count" -gt 0 ]] || { echo "no alarm was raised" >&2; tail "$work/latency.err" >&2; exit 1; }
raised=$(grep -c '^pellorvane: alarm raised T1 high' "$work/latency.err" || true)
sort -n "$work/latencies" | awk -v n="$count" -v raised="$raised" '
    { v[NR] = $1 }
    END { printf "alarm latency (frame decoded -> shown), %d crossings (%d raised lines): median %d ms, max %d ms (log resolution 1 ms)\n",
                 n, raised, v[int((n + 1) / 2)], v[n] }'

# --- CPU ---
cpu_ns() { cat /proc/"$app_pid"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
measure() { # label extra-options...
    local label=$1
    shift
    write_settings
    start_meter
    run_program "$work/cpu.err" "$@"
    sleep 2
    local before after
    before=$(cpu_ns)
    sleep "$seconds"
    after=$(cpu_ns)
    stop
    awk -v label="$label" -v ns=$((after - before)) -v s="$seconds" \
        'BEGIN { printf "%-8s CPU %.1f ms in %d s = %.3f %% of a core\n", label, ns / 1e6, s, ns / 1e7 / s }'
    echo $((after - before)) > "$work/cpu.$label"
}
# Alarms set but quiet (the usual unattended run), and alarms that ring and
# clear every 8 s (each time: the events file, the notification, the sound).
measure "off"
measure "set" --alarm-high 100 --alarm-low 0 --alarm-high T2=100 --alarm-sensor --alarm-link 30
measure "ringing" --alarm-high 30 --alarm-low T2=10 --alarm-sensor --alarm-link 30
off=$(cat "$work/cpu.off")
for label in set ringing; do
    awk -v off="$off" -v on="$(cat "$work/cpu.$label")" -v s="$seconds" -v label="$label" \
        'BEGIN { printf "%-8s - off: %+.3f %% of a core (target: at most +0.05 %%)\n", label, (on - off) / 1e7 / s }'
done
