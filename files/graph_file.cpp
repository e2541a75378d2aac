/*
 * Reads and writes the length-prefixed graph file. The reader takes the 4-byte length, refuses any
 * length over the cap or longer than what a seekable device still holds, and then reads exactly
 * that many bytes. The writer emits the length followed by the state through QSaveFile. Errors
 * come back as full messages, and an empty message means success.
 */
#include "files/graph_file.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace files {

namespace {

QString notAGraphFile(const QString& name, const QString& why)
{
    return QStringLiteral("The file \"%1\" is not a usable graph file: %2.").arg(name, why);
}

} // namespace

GraphReadResult ReadGraphFile(QIODevice& device, const QString& name)
{
    GraphReadResult result;
    // Only the length field is read first; an empty file also fails here.
    const QByteArray head = device.read(kGraphLengthBytes);
    if (head.size() < kGraphLengthBytes) {
        result.error = notAGraphFile(name, QStringLiteral("it is shorter than its 4-byte length field"));
        return result;
    }
    // Bytes 10 00 00 00 give a length of 16.
    const quint32 length = qFromLittleEndian<quint32>(head.constData());
    // Checked before any buffer of that length is allocated.
    if (length > kMaxGraphStateBytes) {
        result.error = notAGraphFile(
            name, QStringLiteral("its length field says %1 bytes, more than a chart can have").arg(length));
        return result;
    }
    // With 100 declared and 60 remaining, the file is refused and the message names both numbers.
    // Sequential devices skip this check and rely on the short-read test below.
    if (!device.isSequential() && device.size() - device.pos() < qint64(length)) {
        result.error = notAGraphFile(name, QStringLiteral("its length field says %1 bytes but only %2 follow")
                                               .arg(length)
                                               .arg(device.size() - device.pos()));
        return result;
    }
    // Bytes after the state are left unread.
    result.state = device.read(length);
    if (result.state.size() != qsizetype(length)) {
        result.error = notAGraphFile(name, QStringLiteral("its length field says %1 bytes but only %2 follow")
                                               .arg(length)
                                               .arg(result.state.size()));
        result.state.clear();
    }
    return result;
}

GraphReadResult ReadGraphFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GraphReadResult result;
        result.error = QStringLiteral("Cannot open the file \"%1\": %2.").arg(path, file.errorString());
        return result;
    }
    return ReadGraphFile(file, path);
}

QString WriteGraphFile(const QString& path, const QByteArray& state)
{
    // The cap keeps the quint32 cast exact and ensures that any file written here passes the
    // reader's own cap.
    if (state.size() > kMaxGraphStateBytes)
        return QStringLiteral("The chart is too large to be saved as a graph file (%1 bytes).").arg(state.size());
    char head[kGraphLengthBytes];
    qToLittleEndian<quint32>(quint32(state.size()), head);
    QSaveFile file(path);
    // When QSaveFile cannot make its temporary file beside the target, it writes straight into the
    // target instead, and the file is then no longer replaced all at once.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot create the file \"%1\": %2.").arg(path, file.errorString());
    // The state is written only if the whole head was written; a short write of either one cancels
    // the file.
    if (file.write(head, kGraphLengthBytes) != kGraphLengthBytes || file.write(state) != state.size()) {
        const QString error =
            QStringLiteral("Writing the file \"%1\" failed: %2. The file was not saved.").arg(path, file.errorString());
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return QStringLiteral("Writing the file \"%1\" failed: %2. The file was not saved.")
            .arg(path, file.errorString());
    return {};
}

} // namespace files
