/*
 * Moves the logger image between devices and files. ReadCollectionFile loads a whole file or
 * device, refusing anything over kMaxCollectionBytes. WriteTempImage stores a downloaded image at
 * the path tempImagePath forms in the data folder, and SaveCollection later copies that same file
 * to a chosen target. Both writers go through QSaveFile, so a failed write leaves an earlier file
 * in place. Failures come back as ready-made messages in result fields, and an empty message means
 * success.
 */
#include "files/collection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace files {

namespace {

// Each copy step holds at most this many bytes in memory.
constexpr qint64 kCopyChunkBytes = 64 * 1024;

// The cap is stated in MiB: 16 * 1024 * 1024 bytes shows as 16.
QString tooLarge(const QString& name, qint64 size)
{
    return QStringLiteral("The file \"%1\" is not a data set collection file: it holds %2 bytes, more than "
                          "the %3 MiB a collection can have.")
        .arg(name)
        .arg(size)
        .arg(kMaxCollectionBytes / (1024 * 1024));
}

} // namespace

QString tempImagePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("temp/DataSetsTemp.tmp"));
}

ImageReadResult ReadCollectionFile(QIODevice& device, const QString& name)
{
    ImageReadResult result;
    // Sequential devices report no size; read one byte past the cap to tell.
    const qint64 size = device.isSequential() ? -1 : device.size() - device.pos();
    // Sequential devices give -1 and never trip this. A seekable 20 MiB file at position 0 gives
    // 20971520, which is over 16777216, so it is refused before anything is read.
    if (size > kMaxCollectionBytes) {
        result.error = tooLarge(name, size);
        return result;
    }
    // Reading one byte past the cap shows an oversize source even when its size is unknown.
    result.bytes = device.read(kMaxCollectionBytes + 1);
    // A seekable device that delivers fewer bytes than its reported size has failed to read, so
    // the partial bytes are dropped; sequential devices, whose size is -1, skip this check.
    if (result.bytes.size() > kMaxCollectionBytes) {
        result.error = tooLarge(name, result.bytes.size());
        result.bytes.clear();
    } else if (size >= 0 && result.bytes.size() != size) {
        result.error = QStringLiteral("Reading the file \"%1\" failed: %2.").arg(name, device.errorString());
        result.bytes.clear();
    }
    return result;
}

// The path doubles as the name shown in messages.
ImageReadResult ReadCollectionFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ImageReadResult result;
        result.error = QStringLiteral("Cannot open the file \"%1\": %2.").arg(path, file.errorString());
        return result;
    }
    return ReadCollectionFile(file, path);
}

QString WriteTempImage(const QString& dataDir, const QByteArray& image)
{
    const QString path = tempImagePath(dataDir);
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create %1 directory.").arg(QDir::toNativeSeparators(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot create the file \"%1\": %2.").arg(path, file.errorString());
    file.write(image);
    // Errors from write are reported by commit, which then discards the new file and keeps any
    // earlier temp image.
    if (!file.commit())
        return QStringLiteral("Writing the file \"%1\" failed: %2.").arg(path, file.errorString());
    return {};
}

SaveCollectionResult SaveCollection(const QString& dataDir, const QString& target)
{
    // The status starts as Failed, so every early return that sets an error reports Failed.
    SaveCollectionResult result;
    QFile source(tempImagePath(dataDir));
    // With no temp file there was no completed download: the status is NoDownload, the error stays
    // empty and nothing is created at the target.
    if (!source.exists()) {
        result.status = SaveCollectionStatus::NoDownload;
        return result;
    }
    if (!source.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot open the downloaded data \"%1\": %2.")
                           .arg(source.fileName(), source.errorString());
        return result;
    }
    // QSaveFile writes beside the target and renames at commit, so an
    // interrupted copy never replaces an existing collection.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("Cannot create the file \"%1\": %2.").arg(target, out.errorString());
        return result;
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kCopyChunkBytes);
        // An empty read before atEnd means the source failed.
        if (chunk.isEmpty()) {
            result.error = QStringLiteral("Reading the downloaded data \"%1\" failed: %2. \"%3\" was not saved.")
                               .arg(source.fileName(), source.errorString(), target);
            // Discards the partial copy, so the target keeps its previous contents.
            out.cancelWriting();
            return result;
        }
        if (out.write(chunk) != chunk.size()) {
            result.error = QStringLiteral("Writing the file \"%1\" failed: %2. The file was not saved.")
                               .arg(target, out.errorString());
            out.cancelWriting();
            return result;
        }
    }
    // Only here does the copy replace the target.
    if (!out.commit()) {
        result.error = QStringLiteral("Writing the file \"%1\" failed: %2. The file was not saved.")
                           .arg(target, out.errorString());
        return result;
    }
    result.status = SaveCollectionStatus::Saved;
    return result;
}

} // namespace files
