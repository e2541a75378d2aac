#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace files {

// The collection file (.REC) is the logger memory image, byte for byte.
// Every completed download leaves it as temp/DataSetsTemp.tmp in the data
// folder; "Save all data sets" copies that file.

// Real images are 64 KiB at most; anything far larger is not one of ours.
constexpr qint64 kMaxCollectionBytes = 16 * 1024 * 1024;

QString tempImagePath(const QString& dataDir);

struct ImageReadResult {
    QByteArray bytes;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// The whole file, every byte in file order; interpretation is the decoder's.
ImageReadResult ReadCollectionFile(const QString& path);
ImageReadResult ReadCollectionFile(QIODevice& device, const QString& name);

// Writes the temporary image after a completed download, creating temp/ when
// needed. Empty string on success.
QString WriteTempImage(const QString& dataDir, const QByteArray& image);

enum class SaveCollectionStatus { Saved, NoDownload, Failed };

struct SaveCollectionResult {
    SaveCollectionStatus status = SaveCollectionStatus::Failed;
    QString error; // set when Failed
};

// Copies the temporary image to target. Without a completed download there is
// no temporary image: nothing is written and nothing is to be reported
// (NoDownload). The target is replaced only once the copy is complete.
SaveCollectionResult SaveCollection(const QString& dataDir, const QString& target);

} // namespace files
