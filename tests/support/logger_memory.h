#pragma once
// Logger memories for tests of the download and the data logger, built from
// the memory layout by hand (not by the simulator's own writer).

#include <QByteArray>

namespace test_support {

// One data set of n readings at 2 s, degrees Celsius, from 2024-05-06
// 07:08:09, readings 20.00, 20.01, ...; the header's last used address is the
// set's last byte and the rest of the memory is 0xFF.
inline QByteArray memoryWithOneSet(int n, int memorySize = 65536)
{
    QByteArray m(memorySize, char(0xFF));
    auto put = [&](int at, int value) { m[at] = static_cast<char>(value); };
    const int last = 256 + 15 + 4 * n;
    put(9, 0x00);
    put(10, 0x01);
    put(11, (last >> 16) & 0xFF);
    put(12, (last >> 8) & 0xFF);
    put(13, last & 0xFF);
    const int h = 256;
    const int header[] = {0xA5, 0x00, 0x20, 0x24, 0x05, 0x06, 0x07, 0x08, 0x09, 0x00, 0x02, 0x01};
    for (int i = 0; i < 12; ++i)
        put(h + i, header[i]);
    put(h + 12, (n >> 8) & 0xFF);
    put(h + 13, n & 0xFF);
    for (int k = 0; k < n; ++k) {
        const int magnitude = 2000 + k;
        put(h + 15 + 4 * k, 0x00);
        put(h + 16 + 4 * k, (magnitude >> 8) & 0xFF);
        put(h + 17 + 4 * k, magnitude & 0xFF);
        put(h + 18 + 4 * k, 0x00);
    }
    return m;
}

} // namespace test_support
