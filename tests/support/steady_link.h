#pragma once
// A program under test whose line is busy must keep recording: rows numbered
// one after another, each within a bound, and not one line saying that the
// link or the port was lost.

#include "tests/support/line_process.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace test_support {

// The environment of a program whose terminal reads now and then find
// nothing, and after stallAfter reads (0: never) nothing for a long run
// (tests/support/spurious_reads.cpp).
inline QProcessEnvironment withSpuriousReads(const QString& buildDir, int stallAfter = 0)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), buildDir + QStringLiteral("/tests/support/spurious_reads.so"));
    if (stallAfter > 0)
        environment.insert(QStringLiteral("SPURIOUS_READS_STALL_AFTER"), QString::number(stallAfter));
    return environment;
}

// Reads rows for `seconds`; a row missing for longer than rowWaitMs fails.
inline void expectSteadyRecording(LineProcess& app, const QRegularExpression& row, const QRegularExpression& lost,
                                  int seconds, int rowWaitMs)
{
    // Only what is said from now on counts.
    const qsizetype seenBefore = app.seen().split('\n').size();
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceRow;
    sinceRow.start();
    qint64 longestGap = 0;
    int last = -1;
    int rows = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        const QString line = app.waitForLine(row, rowWaitMs);
        if (line.isEmpty()) {
            ADD_FAILURE() << "no row for " << rowWaitMs << " ms after " << rows << " rows\n"
                          << app.seen().toStdString();
            return;
        }
        longestGap = std::max(longestGap, sinceRow.restart());
        const int number = row.match(line).captured(1).toInt();
        if (last >= 0) {
            EXPECT_EQ(number, last + 1) << line.toStdString();
        }
        last = number;
        ++rows;
    }
    const QStringList seen = app.seen().split('\n');
    for (qsizetype i = seenBefore; i < seen.size(); ++i)
        EXPECT_FALSE(lost.match(seen[i]).hasMatch()) << seen[i].toStdString();
    std::printf("%d rows in %d s, longest gap %lld ms\n", rows, seconds, static_cast<long long>(longestGap));
}

} // namespace test_support
