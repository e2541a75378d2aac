#!/usr/bin/env python3
"""Writes the alarm sound of both programs: two short tones, high then low,
16-bit PCM mono, about 0.6 s, with soft edges so the loop does not click.

    scripts/make-alarm-sound.py [ui_common/sounds/alarm.wav]
"""
import math
import struct
import sys
import wave

RATE = 22050
AMPLITUDE = 0.45 * 32767
FADE = 0.01  # seconds of fade in and out of each tone
# (frequency in Hz, seconds); 0 Hz is silence.
PARTS = [(1046.5, 0.22), (0, 0.05), (784.0, 0.22), (0, 0.11)]


def tone(frequency, seconds):
    count = int(RATE * seconds)
    fade = int(RATE * FADE)
    for i in range(count):
        if frequency == 0:
            yield 0
            continue
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        yield int(AMPLITUDE * envelope * math.sin(2 * math.pi * frequency * i / RATE))


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "ui_common/sounds/alarm.wav"
    samples = [s for frequency, seconds in PARTS for s in tone(frequency, seconds)]
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main()
