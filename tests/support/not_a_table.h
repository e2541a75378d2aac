#pragma once
// Files a user might try to open as a table that hold no rows of one, for
// the programs' widget tests: each with a word the message must give for it.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <vector>

namespace test_support {

struct NotATable {
    QString name;         // the file's name, its extension choosing the separator
    QByteArray bytes;
    QString reason;       // part of the message expected
};

// goodRow: one tab-separated line the program reads as a row (with its line
// end); copies of it stand before a NUL byte that lies past the part a quick
// look at the file's start would see.
inline std::vector<NotATable> notATableFiles(const QByteArray& goodRow)
{
    std::vector<NotATable> files;
    QByteArray random(4096, '\0');
    QRandomGenerator generator(20);
    for (char& byte : random)
        byte = static_cast<char>(generator.bounded(256));
    files.push_back({QStringLiteral("random.txt"), random, QStringLiteral("not text")});

    QFile self(QCoreApplication::applicationFilePath());
    files.push_back({QStringLiteral("program.txt"), self.open(QIODevice::ReadOnly) ? self.readAll() : QByteArray(),
                     QStringLiteral("not text")});

    files.push_back({QStringLiteral("empty.txt"), QByteArray(), QStringLiteral("the file is empty")});
    files.push_back({QStringLiteral("letter.txt"), QByteArrayLiteral("Dear user,\r\nthese are no rows.\r\n"),
                     QStringLiteral("its first line has no tab")});
    files.push_back({QStringLiteral("tabs.csv"), goodRow, QStringLiteral("its first line has no comma")});

    // Not text past the first 100 kB: the rows before it are no table either.
    QByteArray late = goodRow.repeated(100'000 / goodRow.size() + 1);
    QByteArray bad = goodRow;
    bad.insert(2, '\0');
    late += bad + goodRow;
    files.push_back({QStringLiteral("late.txt"), late, QStringLiteral("not text")});
    return files;
}

} // namespace test_support
