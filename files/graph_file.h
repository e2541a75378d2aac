#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace files {

// Graph file (.GHF): a 4-byte little-endian length n, then n bytes of chart
// state, which only the chart understands. Bytes after 4 + n are ignored.

constexpr qsizetype kGraphLengthBytes = 4;
// Far above any real chart state; a larger length is a broken file, and we
// refuse it before allocating.
constexpr qint64 kMaxGraphStateBytes = 64 * 1024 * 1024;

struct GraphReadResult {
    QByteArray state; // may be empty: a length of 0 is a valid file
    QString error;    // empty on success
    bool ok() const { return error.isEmpty(); }
};

GraphReadResult ReadGraphFile(const QString& path);
GraphReadResult ReadGraphFile(QIODevice& device, const QString& name);

// Replaces path only once the whole file is written. Empty string on success.
QString WriteGraphFile(const QString& path, const QByteArray& state);

} // namespace files
