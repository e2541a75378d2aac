#!/usr/bin/env python3
"""Writes the sample files of the RTD logger meter, byte by byte:

  rtd-capture.bin  a raw capture of 16-byte meter frames with line noise
                   between them (meterctl decode --family rtd rtd-capture.bin)
  logger.rec       a data set collection file: a logger memory image with
                   three data sets (meterctl sets logger.rec)

Usage: make_samples.py [OUTPUT_DIR]   (default: the folder of this script)
"""
import os
import sys

STX, ETX = 0x02, 0x03


def value_field(hundredths, negative=False, overrange=False, open_sensor=False):
    """3 bytes: b0 = sign 0x80 | OL 0x40 | OPEN 0x10 | magnitude bit 16, then 16 bits big-endian."""
    assert 0 <= hundredths < 1 << 17
    b0 = (hundredths >> 16) & 0x01
    if negative:
        b0 |= 0x80
    if overrange:
        b0 |= 0x40
    if open_sensor:
        b0 |= 0x10
    return bytes([b0, (hundredths >> 8) & 0xFF, hundredths & 0xFF])


def frame(status_a, status_b, current, maximum, minimum, time_digits):
    """16 bytes: STX, status A, status B, three value fields, 4 time nibbles, spare, ETX."""
    d = time_digits
    body = bytes([STX, status_a, status_b]) + current + maximum + minimum
    body += bytes([(d[0] << 4) | d[1], (d[2] << 4) | d[3], 0x00, ETX])
    assert len(body) == 16
    return body


# Status A bits: 0 recording, 1-2 MAX/MIN mode, 3 blink, 4 REL, 5 HOLD, 6 low battery, 7 Fahrenheit.
REC, MODE_MAX, MODE_MIN, MODE_BOTH, BLINK, REL, HOLD, LBT, FAHR = 0x01, 0x02, 0x04, 0x06, 0x08, 0x10, 0x20, 0x40, 0x80
AUTO_OFF = 0x20  # status B


def capture():
    frames = [
        # 23.45 C, clock 12:34, auto power-off armed
        frame(0, AUTO_OFF, value_field(2345), value_field(2410), value_field(2290), (1, 2, 3, 4)),
        # recording, MAX mode: shows the maximum 125.44; current 123.45, minimum -3.00; time 0 blank 3 0
        bytes.fromhex("02032000303900310080012C0B300003"),
        # MIN mode with HOLD and low battery: shows the minimum -3.50
        frame(MODE_MIN | HOLD | LBT, 0, value_field(2350), value_field(2410), value_field(350, negative=True), (1, 2, 3, 5)),
        # MAX/MIN recording mode, REL, Fahrenheit, blinking recording mark
        frame(MODE_BOTH | REL | FAHR | BLINK | REC, 0, value_field(7421), value_field(7500), value_field(7010), (1, 2, 3, 6)),
        # over range, negative over range, open sensor
        frame(0, 0, value_field(0, overrange=True), value_field(2410), value_field(2290), (1, 2, 3, 7)),
        frame(0, 0, value_field(0, negative=True, overrange=True), value_field(2410), value_field(2290), (1, 2, 3, 8)),
        frame(0, 0, value_field(1234, open_sensor=True), value_field(2410), value_field(2290), (1, 2, 3, 9)),
        # -123.45 C: the panel shows it with one decimal
        frame(0, 0, value_field(12345, negative=True), value_field(2410), value_field(12345, negative=True), (1, 2, 4, 0)),
    ]
    garbage = [
        b"\x11\x7f",                      # mid-stream start: no start marker
        b"",
        b"\x00\x02\x41\x42\x43",          # a false start: 0x02 without an end marker 15 bytes on
        b"\xff",
        b"",
        b"\x55\xaa\x55",
        b"",
        b"\x10",
    ]
    out = bytearray()
    for noise, f in zip(garbage, frames):
        out += noise + f
    out += frames[0][:9]                  # cut off at the end of the capture
    return bytes(out)


def bcd(n):
    assert 0 <= n <= 99
    return ((n // 10) << 4) | (n % 10)


def data_set(year, month, day, hour, minute, second, rate_min, rate_sec, celsius, readings):
    """16 + 4n bytes: 0xA5, spare, year BCD (2), month, day, hour, minute, second,
    rate minutes, rate seconds, unit (bit 0 = Celsius), n (2), spare, readings (4 each), last spare byte."""
    n = len(readings)
    head = bytes([0xA5, 0x00, bcd(year // 100), bcd(year % 100), bcd(month), bcd(day), bcd(hour), bcd(minute),
                  bcd(second), bcd(rate_min), bcd(rate_sec), 0x01 if celsius else 0x00, n >> 8, n & 0xFF, 0x00])
    body = b"".join(r + b"\x00" for r in readings)
    return head + body + b"\x00"


def logger_image():
    sets = [
        data_set(2009, 12, 31, 23, 59, 52, 0, 2, True,
                 [value_field(v) for v in (2345, 2351, 2360, 2372, 2380, 2391, 2398, 2405)]),
        data_set(2010, 1, 15, 8, 30, 0, 1, 30, False,
                 [value_field(7421), value_field(0, overrange=True), value_field(0, negative=True, overrange=True),
                  value_field(0, open_sensor=True), value_field(1250, negative=True), value_field(131071)]),
        data_set(2010, 2, 1, 14, 5, 10, 0, 1, True,
                 [value_field(2000 + 7 * k) for k in range(20)]),
    ]
    body = b"".join(sets)
    last_used = 256 + len(body) - 1
    header = bytearray(256)
    header[9:11] = len(sets).to_bytes(2, "big")
    header[11:14] = last_used.to_bytes(3, "big")
    image = bytes(header) + body
    # A download ends at the last used address rounded up to a whole block;
    # the memory beyond holds erased bytes.
    size = (len(image) + 63) // 64 * 64
    return image + b"\xff" * (size - len(image))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(out_dir, "rtd-capture.bin"), "wb") as f:
        f.write(capture())
    with open(os.path.join(out_dir, "logger.rec"), "wb") as f:
        f.write(logger_image())


if __name__ == "__main__":
    main()
