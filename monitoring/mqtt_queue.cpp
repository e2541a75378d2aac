/*
 * Stores queued MQTT messages in order in append-only segment files. Each record is framed by a
 * magic, a length and a CRC, so open() can find a torn tail and cut it off. m_entries holds, for
 * each message, its sequence number and the place of its record, or the message itself when
 * writing failed; at() reads records back through one cached reader. removeFirst() only moves the
 * head forward: a segment file is deleted once none of its records is live, and the head file
 * keeps the first unconfirmed sequence number so a restart skips records already confirmed.
 */
#include "monitoring/mqtt_queue.h"

#include "files/file_sync.h"

#include <QDir>
#include <QtEndian>

#include <array>

namespace monitoring {

namespace {

// Record layout: a 12-byte header (these four bytes, the body length and the CRC-32 of the body,
// both big-endian), then the body. The body is the seq (8 bytes), flags (1), topic length (2), the
// topic's UTF-8 and the payload; topic "m/T1" with a 10-byte payload gives 25 + 12 = 37 bytes.
constexpr char kMagic[4] = {'M', 'Q', 'R', '1'};
constexpr qint64 kHeaderSize = 12;   // magic, body length, CRC
constexpr qint64 kBodyFixed = 11;    // seq, flags, topic length
// A length beyond this is damage, not a message: nothing that large is ever
// published, and it must not turn into a huge allocation.
constexpr quint32 kMaxBody = 1024 * 1024;
constexpr quint8 kRetainedFlag = 0x01;
const QString kHeadName = QStringLiteral("head");
// The head file holds these digits plus a newline, so open() reads 20 bytes.
constexpr int kHeadDigits = 19; // any qint64
const QString kSegmentSuffix = QStringLiteral(".seg");

// The common reflected CRC-32 (polynomial 0xEDB88320, register and result inverted); its 256-entry
// table is built once, on first use.
quint32 crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray encodeRecord(qint64 seq, const MqttMessage& message)
{
    const QByteArray topic = message.topic.toUtf8();
    QByteArray body(kBodyFixed, '\0');
    qToBigEndian<quint64>(quint64(seq), body.data());
    body[8] = char(message.retained ? kRetainedFlag : 0);
    qToBigEndian<quint16>(quint16(topic.size()), body.data() + 9);
    body += topic;
    body += message.payload;
    QByteArray record(kHeaderSize, '\0');
    std::copy(std::begin(kMagic), std::end(kMagic), record.begin());
    qToBigEndian<quint32>(quint32(body.size()), record.data() + 4);
    qToBigEndian<quint32>(crc32(body), record.data() + 8);
    return record + body;
}

struct Decoded {
    qint64 seq = 0;
    MqttMessage message;
    qint64 size = 0; // of the whole record
};

// The record at the file's position, or nullopt for a short or damaged one.
std::optional<Decoded> readRecord(QFile& file)
{
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() != kHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), header.begin()))
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(header.constData() + 4);
    if (length < kBodyFixed || length > kMaxBody)
        return std::nullopt;
    const QByteArray body = file.read(length);
    // The CRC covers the whole body, so any changed or missing byte after the header rejects the
    // record.
    if (body.size() != qint64(length) || crc32(body) != qFromBigEndian<quint32>(header.constData() + 8))
        return std::nullopt;
    const quint16 topicLength = qFromBigEndian<quint16>(body.constData() + 9);
    // Even a body whose CRC matches must not claim a topic longer than itself.
    if (kBodyFixed + topicLength > qint64(length))
        return std::nullopt;
    Decoded d;
    d.seq = qint64(qFromBigEndian<quint64>(body.constData()));
    d.message.retained = (quint8(body[8]) & kRetainedFlag) != 0;
    d.message.topic = QString::fromUtf8(body.constData() + kBodyFixed, topicLength);
    d.message.payload = body.mid(kBodyFixed + topicLength);
    // size lets the caller step to the next record.
    d.size = kHeaderSize + length;
    return d;
}

} // namespace

DiskQueue::~DiskQueue()
{
    if (m_open)
        sync();
}

QString DiskQueue::segmentPath(qint64 firstSeq) const
{
    // The file is named after its first sequence number in 16 zero-padded hex digits, so 42
    // becomes 000000000000002a.seg and name order is sequence order.
    return QDir(m_folder).filePath(QStringLiteral("%1").arg(firstSeq, 16, 16, QChar(u'0')) + kSegmentSuffix);
}

QString DiskQueue::open(const QString& folder, qint64 maxMessages)
{
    m_folder = folder;
    // A limit below 1 becomes 1.
    m_max = std::max<qint64>(1, maxMessages);
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the queue folder \"%1\"").arg(folder);
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("lock")));
    m_lock->setStaleLockTime(0); // a lock whose program is gone is taken over
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        m_lock->getLockInfo(&pid, &host, &app);
        return QStringLiteral("the queue folder \"%1\" is in use by another program (process %2)").arg(folder).arg(pid);
    }

    qint64 head = 0;
    m_head.setFileName(QDir(folder).filePath(kHeadName));
    if (m_head.open(QIODevice::ReadWrite))
        head = std::max<qint64>(0, m_head.read(kHeadDigits + 1).trimmed().toLongLong());
    m_nextSeq = std::max<qint64>(1, head);

    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + kSegmentSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 first = name.chopped(kSegmentSuffix.size()).toLongLong(&ok, 16);
        // Files not named with exactly 16 hex digits plus the suffix are left alone.
        if (ok && name.size() == 16 + kSegmentSuffix.size())
            readSegment(first, QDir(folder).filePath(name), head);
    }
    m_open = true;
    // Drops the oldest messages beyond the limit, counting them for droppedAtOpen().
    while (size() > m_max) {
        removeFirst();
        ++m_droppedAtOpen;
    }
    return {};
}

void DiskQueue::readSegment(qint64 firstSeq, const QString& path, qint64 head)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    Segment segment{path, 0, 0};
    qint64 offset = 0;
    while (offset < file.size()) {
        file.seek(offset);
        const auto record = readRecord(file);
        if (!record) {
            // Torn or damaged: what follows cannot be trusted to start a record.
            file.resize(offset);
            ++m_damagedAtOpen;
            break;
        }
        // Every record counts toward records, kept or not. Example: with head 40 and records
        // 38–45, only 40–45 become entries.
        ++segment.records;
        // Sequence numbers only grow; a record that does not is stale.
        if (record->seq >= head && record->seq >= m_nextSeq) {
            m_entries.push_back({record->seq, firstSeq, offset, std::nullopt});
            ++segment.live;
        }
        // m_nextSeq ends above every record seen, so new appends never reuse a number even when
        // the head file was lost.
        m_nextSeq = std::max(m_nextSeq, record->seq + 1);
        offset += record->size;
    }
    file.close();
    // A segment with nothing left to send is deleted now.
    if (segment.live == 0)
        QFile::remove(path);
    else
        m_segments[firstSeq] = segment;
}

// The sequence number is used up even if the write fails. In that case the entry carries the
// message in memory and *error says why; the return value counts the oldest messages dropped to
// stay within m_max.
qint64 DiskQueue::append(const MqttMessage& message, QString* error)
{
    const qint64 seq = m_nextSeq++;
    Entry entry{seq, -1, 0, std::nullopt};
    QString problem;
    // A segment with kSegmentRecords records is closed, and its file goes at once if all its
    // messages are already confirmed.
    if (m_writeSegment && m_segments[*m_writeSegment].records >= kSegmentRecords) {
        m_writer.close();
        const qint64 full = *m_writeSegment;
        m_writeSegment.reset();
        dropSegmentIfDone(full);
    }
    if (!m_writeSegment) {
        m_writer.setFileName(segmentPath(seq));
        if (m_writer.open(QIODevice::WriteOnly | QIODevice::Append)) {
            m_writeSegment = seq;
            m_segments[seq] = {m_writer.fileName(), 0, 0};
        } else {
            problem = QStringLiteral("cannot write \"%1\": %2").arg(m_writer.fileName(), m_writer.errorString());
        }
    }
    if (m_writeSegment) {
        const QByteArray record = encodeRecord(seq, message);
        const qint64 offset = m_writer.pos();
        // The flush hands the record to the OS; durability waits for sync().
        if (m_writer.write(record) == record.size() && m_writer.flush()) {
            entry.segment = *m_writeSegment;
            entry.offset = offset;
            Segment& segment = m_segments[*m_writeSegment];
            ++segment.live;
            ++segment.records;
            m_dirty = true;
        } else {
            problem = QStringLiteral("cannot write \"%1\": %2").arg(m_writer.fileName(), m_writer.errorString());
            // A partial record would hide the ones after it: start a new segment.
            m_writer.close();
            m_writer.resize(m_writer.fileName(), offset);
            const qint64 broken = *m_writeSegment;
            m_writeSegment.reset();
            // Counting the segment as full lets dropSegmentIfDone() delete it once its live
            // records are gone.
            m_segments[broken].records = kSegmentRecords;
            dropSegmentIfDone(broken);
        }
    }
    if (entry.segment < 0)
        entry.memory = message;
    if (error)
        *error = problem;
    m_entries.push_back(std::move(entry));
    qint64 dropped = 0;
    while (size() > m_max) {
        removeFirst();
        ++dropped;
    }
    return dropped;
}

// One reader stays open on the last segment read, so consecutive messages from the same file do
// not reopen it. A record whose seq differs from the entry's is treated as unreadable.
std::optional<MqttMessage> DiskQueue::at(qint64 index)
{
    if (index < 0 || index >= size())
        return std::nullopt;
    const Entry& entry = m_entries[std::size_t(index)];
    if (entry.memory)
        return entry.memory;
    if (m_readerSegment != entry.segment || !m_reader.isOpen()) {
        m_reader.close();
        m_reader.setFileName(m_segments[entry.segment].path);
        if (!m_reader.open(QIODevice::ReadOnly))
            return std::nullopt;
        m_readerSegment = entry.segment;
    }
    if (!m_reader.seek(entry.offset))
        return std::nullopt;
    const auto record = readRecord(m_reader);
    if (!record || record->seq != entry.seq)
        return std::nullopt;
    return record->message;
}

void DiskQueue::removeFirst()
{
    if (m_entries.empty())
        return;
    const Entry entry = std::move(m_entries.front());
    m_entries.pop_front();
    // The head file is rewritten only at the next sync().
    m_headDirty = true;
    if (entry.segment >= 0) {
        --m_segments[entry.segment].live;
        dropSegmentIfDone(entry.segment);
    }
}

void DiskQueue::dropSegmentIfDone(qint64 key)
{
    const auto it = m_segments.find(key);
    if (it == m_segments.end() || it->second.live > 0)
        return;
    // The segment being appended to stays until it is full, so a queue that is
    // emptied as fast as it fills does not create and delete a file each time.
    if (m_writeSegment == key && it->second.records < kSegmentRecords)
        return;
    // Any handle on the file is closed before the file is removed.
    if (m_readerSegment == key) {
        m_reader.close();
        m_readerSegment = -1;
    }
    if (m_writeSegment == key) {
        m_writer.close();
        m_writeSegment.reset();
    }
    QFile::remove(it->second.path);
    m_segments.erase(it);
}

QString DiskQueue::writeHead()
{
    // Rewritten in place, fixed width, not synced: a power cut that loses or
    // tears it only makes confirmed messages go out again.
    const qint64 head = m_entries.empty() ? m_nextSeq : m_entries.front().seq;
    if (!m_head.isOpen() && !m_head.open(QIODevice::ReadWrite))
        return QStringLiteral("cannot write \"%1\": %2").arg(m_head.fileName(), m_head.errorString());
    // Example: head 42 is written as 0000000000000000042 and a newline, the 20 bytes open() reads
    // back.
    const QByteArray text = QByteArray::number(head).rightJustified(kHeadDigits, '0') + '\n';
    if (!m_head.seek(0) || m_head.write(text) != text.size() || !m_head.flush())
        return QStringLiteral("cannot write \"%1\": %2").arg(m_head.fileName(), m_head.errorString());
    return {};
}

// Returns the first error met. m_dirty is cleared either way, while m_headDirty stays set after a
// failed head write, so the next sync tries the head again.
QString DiskQueue::sync()
{
    QString error;
    // Records that were all confirmed meanwhile need not reach the disk.
    if (m_dirty && m_writer.isOpen() && !m_entries.empty()) {
        if (!files::syncFileData(m_writer, &error))
            error = QStringLiteral("cannot sync \"%1\": %2").arg(m_writer.fileName(), error);
    }
    m_dirty = false;
    if (m_headDirty) {
        const QString headError = writeHead();
        if (headError.isEmpty())
            m_headDirty = false;
        else if (error.isEmpty())
            error = headError;
    }
    return error;
}

} // namespace monitoring
