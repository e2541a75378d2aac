#pragma once
// Lines of a text file for the readers of this module, from a device read in
// blocks or from bytes already in memory: both go through the same cutting,
// so a reader behaves the same on a file and on a buffer.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

namespace files {

class LineSource {
public:
    // Which bytes end a line: LF alone (a CR before it is dropped), or each
    // of CR, LF and CR LF.
    enum class Ends { Lf, CrOrLf };

    explicit LineSource(QIODevice& device);
    explicit LineSource(QByteArrayView bytes);

    struct Line {
        QByteArrayView bytes;  // without its line end; valid until the next call
        bool ended = false;    // a line end followed
        bool longer = false;   // the line goes on past maxBytes (skipRest() passes the rest)
    };

    // The next line, at most maxBytes of it; nullopt at the end of the bytes
    // or when the device failed (failed() tells).
    std::optional<Line> next(qsizetype maxBytes, Ends ends);
    // Passes the rest of a line that was longer; true when its line end came.
    bool skipRest(Ends ends);

    // Bytes passed so far, line ends included.
    qint64 consumed() const { return m_consumed; }
    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    // At least n bytes from m_pos on, or all that are left.
    void fill(qsizetype n);
    qsizetype available() const { return m_size - m_pos; }
    qsizetype lineEnd(qsizetype limit, Ends ends) const;
    void pass(qsizetype lineLength, Ends ends);

    QIODevice* m_device = nullptr;
    QByteArray m_buffer;
    const char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    qint64 m_consumed = 0;
    QString m_error;
};

} // namespace files
