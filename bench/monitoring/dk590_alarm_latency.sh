#!/usr/bin/env bash
# DK590's alarms, measured on the real program against metersim:
#   1. Latency: metersim ramps the reading 20 -> 30 -> 20 C over 2 x 6 s and dk590 has a high
#      limit of 25 C.  For each crossing, two figures:
#        - in the program: from the frame decoded to the panel, graph and status bar updated
#          (the dk590.alarm debug category, which times exactly that span);
#        - from outside: from metersim's first byte of the first frame beyond the limit (its
#          --log, seconds since its start) to the "alarm raised" line read from dk590's standard
#          error.  This includes the 16 bytes on the line at 9600 baud (~17 ms), the pseudo-
#          terminal and the pipes.  metersim's clock is put on the wall clock by the time its
#          first output line (the pseudo-terminal's path, printed as it starts) was read.
#   2. CPU: the program's CPU time while recording a row a second for SECONDS seconds from the
#      same ramping meter, ROUNDS times each, alternating: without alarms; with limits (0 and
#      50 C, not crossed), sensor and link alarms on, the watch of an ordinary unattended run;
#      and, for scale, with limits the ramp crosses every few seconds (alarms raised, cleared,
#      written to the events file, the graph recoloured, the sound started and stopped).
# Usage: bench/monitoring/dk590_alarm_latency.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail

build=${1:-build/release}
seconds=${2:-120}
rounds=${3:-2}
program="$build/dk590/dk590"
metersim="$build/simulator/metersim"
[[ -x "$program" && -x "$metersim" ]] || { echo "build dk590_app and metersim in $build first" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
app_pid=
stop_both() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
    [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
    app_pid=
    sim_pid=
}
cleanup() {
    stop_both
    rm -rf "$work"
}
trap cleanup EXIT

# Starts metersim (ramping) and dk590 on its port with the given options; stderr lines of
# dk590 go to $1 prefixed with the wall time in seconds; sim_start is the wall time of
# metersim's clock zero.
start_both() {
    local out=$1
    shift
    local dir="$work/data-$RANDOM"
    mkdir -p "$dir"
    printf '[RealTime]\r\nSampling Rate=1\r\n' > "$dir/dk590.INI"
    rm -f "$work/sim.out" "$work/sim.log"
    "$metersim" rtd --model 590 --ramp 20:30:6 --log "$work/sim.log" \
        > >(while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done > "$work/sim.out") &
    sim_pid=$!
    for _ in $(seq 50); do [[ -s "$work/sim.out" ]] && break; sleep 0.1; done
    local pty
    read -r sim_start pty < "$work/sim.out"
    "$program" -platform offscreen --port "$pty" --data-dir "$dir" --run --log-status "$@" \
        2> >(while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done > "$out") &
    app_pid=$!
}

# --- 1. latency ---------------------------------------------------------------------------

QT_LOGGING_RULES="dk590.alarm.debug=true" start_both "$work/latency.err" --alarm-high 25
for _ in $(seq 600); do
    (( $(grep -c 'alarm raised T1 high' "$work/latency.err" || true) >= 4 )) && break
    sleep 0.1
done
stop_both
sleep 0.5

echo "latency, in the program (frame decoded -> windows updated), per alarm event (raised or cleared):"
grep -o 'alarm shown [0-9.]* ms' "$work/latency.err" | awk '{print "  " $3 " ms"}'

# The frames metersim sent (its log has one line per byte at the line rate): the time of the
# first byte of each 16-byte frame and its value.
awk -v start="$sim_start" '
    function hexval(h,    i, v) {
        v = 0
        for (i = 1; i <= length(h); ++i) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
        return v
    }
    /"dir":"tx"/ {
        match($0, /"t":[0-9.]+/); t = substr($0, RSTART + 4, RLENGTH - 4)
        match($0, /"hex":"[0-9a-f]+"/); hex = substr($0, RSTART + 7, RLENGTH - 8)
        for (i = 1; i <= length(hex); i += 2) {
            # Frames begin with 02; the identification reply before them does not.
            if (n == 0 && substr(hex, i, 2) != "02") continue
            if (n == 0) first = t
            bytes[n++] = substr(hex, i, 2)
            if (n == 16) {
                value = hexval(bytes[4] bytes[5]) / 100
                if (hexval(bytes[3]) >= 128) value = -value
                printf "%.6f %.2f\n", start + first, value
                n = 0
            }
        }
    }' "$work/sim.log" > "$work/frames.txt"
echo "latency, from outside (first byte of the crossing frame sent -> alarm line read), per crossing:"
awk '
    FNR == NR { ft[NR] = $1; fv[NR] = $2; frames = NR; next }
    /alarm raised T1 high/ {
        # The alarm belongs to the last frame at or above 25.005 sent before the line was read,
        # whose predecessor was below: the first frame of the crossing.
        for (i = frames; i > 1; --i)
            if (ft[i] <= $1 && fv[i] > 25 && fv[i - 1] <= 25) { printf "  %.1f ms\n", ($1 - ft[i]) * 1000; break }
    }' "$work/frames.txt" "$work/latency.err"

# --- 2. CPU with and without alarms ---------------------------------------------------------

cpu_ns() { cat /proc/"$app_pid"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }

measure() {
    local label=$1
    shift
    start_both "$work/cpu.err" "$@"
    for _ in $(seq 200); do grep -q $'dk590: row 2\t' "$work/cpu.err" 2>/dev/null && break; sleep 0.05; done
    local before after
    before=$(cpu_ns)
    sleep "$seconds"
    after=$(cpu_ns)
    local events
    events=$(grep -c 'dk590: alarm ' "$work/cpu.err" || true)
    stop_both
    awk -v t=$((after - before)) -v s="$seconds" -v l="$label" -v e="$events" \
        'BEGIN {printf "  %-10s %.3f s CPU in %d s = %.3f %% of one core (%d alarm events)\n", l, t / 1e9, s, 100 * t / 1e9 / s, e}'
    echo "$label $((after - before))" >> "$work/cpu.txt"
}

echo "CPU while recording a row a second:"
for _ in $(seq "$rounds"); do
    measure "off"
    measure "watching" --alarm-high 50 --alarm-low 0 --alarm-sensor --alarm-link 30
    measure "ringing" --alarm-high 25 --alarm-low 21 --alarm-sensor --alarm-link 30
done
awk -v s="$seconds" '
    { sum[$1] += $2; n[$1]++ }
    END {
        off = sum["off"] / n["off"]
        printf "mean difference, watching - off: %+.4f %% of one core\n", 100 * (sum["watching"] / n["watching"] - off) / 1e9 / s
        printf "mean difference, ringing - off:  %+.4f %% of one core\n", 100 * (sum["ringing"] / n["ringing"] - off) / 1e9 / s
    }' "$work/cpu.txt"
