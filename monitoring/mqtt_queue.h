#pragma once
// The messages that wait for the broker's confirmation, in order, on disk, so
// that neither a broker outage nor a restart of the program loses them.
//
// Folder layout:
//   <seq as 16 hex digits>.seg   segments of appended records, a new one every
//                                kSegmentRecords records
//   head                         the sequence number of the oldest message not
//                                yet confirmed (19 digits); older records are done
//   lock                         held while a queue is open (one program per folder)
// Record: "MQR1", body length (u32 BE), CRC-32 of the body (u32 BE), body:
//   seq (u64 BE), flags (u8, bit 0 retained), topic length (u16 BE), topic
//   UTF-8, payload.
// Opening reads every segment; at the first record that is cut short or
// fails its check the segment is cut back to the records before it (a crash
// in the middle of a write tears at most the last record).  Records are
// written at once and synced by sync(), which the owner calls at most once a
// second, and only while some are unconfirmed; the head is written then too
// (never synced: losing it in a power cut only repeats confirmed messages).

#include "monitoring/mqtt_payload.h"

#include <QFile>
#include <QLockFile>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace monitoring {

class DiskQueue {
public:
    static constexpr qint64 kSegmentRecords = 1000;

    DiskQueue() = default;
    ~DiskQueue();
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    // Creates the folder when needed, takes its lock and reads what a previous
    // run left.  Empty on success, else why not.  Past maxMessages the oldest
    // are dropped (also those left from a run with a larger bound).
    QString open(const QString& folder, qint64 maxMessages);
    bool isOpen() const { return m_open; }

    qint64 size() const { return qint64(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    // Records that were cut off or failed their check when the queue was opened.
    qint64 damagedAtOpen() const { return m_damagedAtOpen; }
    // Messages left by a previous run that were over the bound.
    qint64 droppedAtOpen() const { return m_droppedAtOpen; }

    // Appends; returns how many of the oldest were dropped to stay within the
    // bound (0 or 1).  A write error is returned in error (the message is then
    // only kept in memory until delivered or the program ends).
    qint64 append(const MqttMessage& message, QString* error = nullptr);

    // The message at position index (0: the oldest), read from its segment.
    std::optional<MqttMessage> at(qint64 index);
    // The sequence number of the message at index, to match confirmations.
    qint64 seqAt(qint64 index) const { return m_entries[std::size_t(index)].seq; }

    // Removes the oldest message (confirmed by the broker).
    void removeFirst();

    // Pushes appended records and the head to the disk.
    QString sync();

private:
    struct Entry {
        qint64 seq = 0;
        qint64 segment = 0; // the segment's first seq, its key in m_segments
        qint64 offset = 0;
        std::optional<MqttMessage> memory; // only when it could not be written
    };
    struct Segment {
        QString path;
        qint64 live = 0;    // records not yet removed
        qint64 records = 0; // records in the file
    };

    QString segmentPath(qint64 firstSeq) const;
    void readSegment(qint64 firstSeq, const QString& path, qint64 head);
    void dropSegmentIfDone(qint64 key);
    QString writeHead();

    QString m_folder;
    qint64 m_max = 0;
    bool m_open = false;
    std::unique_ptr<QLockFile> m_lock;
    std::deque<Entry> m_entries;
    std::map<qint64, Segment> m_segments;
    qint64 m_nextSeq = 1;
    std::optional<qint64> m_writeSegment; // the segment appended to
    QFile m_writer;
    QFile m_reader; // of the segment read last
    QFile m_head;
    qint64 m_readerSegment = -1;
    qint64 m_damagedAtOpen = 0;
    qint64 m_droppedAtOpen = 0;
    bool m_dirty = false;     // records written since the last sync
    bool m_headDirty = false; // head moved since the last sync
};

} // namespace monitoring
