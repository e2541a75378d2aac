// The on-disk queue of unconfirmed messages: order, bound, restart, damage.
#include "monitoring/mqtt_queue.h"
#include "tests/monitoring/test_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace monitoring;

namespace {

// The payload has the form {"n":7}, and the topic is the same for every message.
MqttMessage message(int n, bool retained = false)
{
    return {QStringLiteral("t/m/T1"), QByteArray("{\"n\":") + QByteArray::number(n) + '}', retained};
}

// The payload numbers in the queue, oldest first.
std::vector<int> numbers(DiskQueue& queue)
{
    std::vector<int> out;
    for (qint64 i = 0; i < queue.size(); ++i) {
        const auto m = queue.at(i);
        // A record that cannot be read turns the whole result into {-1}, so the comparison fails
        // visibly.
        if (!m)
            return {-1};
        // mid(5) skips the five characters before the number and chopped(1) drops the closing
        // brace, so {"n":12} gives 12.
        out.push_back(m->payload.mid(5).chopped(1).toInt());
    }
    return out;
}

QStringList segments(const QString& folder)
{
    // Segment files in name order.
    return QDir(folder).entryList({QStringLiteral("*.seg")}, QDir::Files, QDir::Name);
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The folder does not exist beforehand; open() creates it.
    QString folder() const { return m_dir.filePath(QStringLiteral("q")); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Queue, KeepsOrderAndSurvivesARestart)
{
    {
        DiskQueue queue;
        // open() takes the folder and the bound on the number of messages, and returns an empty
        // string on success.
        ASSERT_EQ(queue.open(folder(), 100), QString());
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(queue.append(message(n, n == 3)), 0);
        EXPECT_EQ(queue.at(2)->retained, true);
        EXPECT_EQ(queue.at(2)->topic, QStringLiteral("t/m/T1"));
        queue.removeFirst(); // 1 confirmed
        queue.removeFirst(); // 2 confirmed
        EXPECT_EQ(numbers(queue), (std::vector<int>{3, 4, 5}));
        // Removals are written to disk by sync(), so the reopened queue starts at 3.
        ASSERT_EQ(queue.sync(), QString());
    }
    DiskQueue again;
    ASSERT_EQ(again.open(folder(), 100), QString());
    EXPECT_EQ(numbers(again), (std::vector<int>{3, 4, 5}));
    EXPECT_TRUE(again.at(0)->retained);
    // New messages follow the old ones.
    again.append(message(6));
    EXPECT_EQ(numbers(again), (std::vector<int>{3, 4, 5, 6}));
    // Sequence numbers keep growing across a restart, so new messages sort after the old ones.
    EXPECT_GT(again.seqAt(3), again.seqAt(2));
}

TEST_F(Queue, AHeadNotYetSyncedRepeatsMessagesNeverLosesThem)
{
    const QString crashed = m_dir.filePath(QStringLiteral("crashed"));
    {
        DiskQueue queue;
        ASSERT_EQ(queue.open(folder(), 100), QString());
        for (int n = 1; n <= 3; ++n)
            queue.append(message(n));
        // The head is synced with all three messages present; the following removeFirst() is not
        // synced.
        queue.sync();
        queue.removeFirst();
        // The folder as a crash before the next sync() leaves it (the destructor would sync).
        QDir().mkpath(crashed);
        // The copy holds the segment files and the head file as they are before the destructor
        // syncs.
        for (const QString& name : segments(folder()) + QStringList{QStringLiteral("head")})
            QFile::copy(QDir(folder()).filePath(name), QDir(crashed).filePath(name));
    }
    DiskQueue queue;
    ASSERT_EQ(queue.open(crashed, 100), QString());
    // The removal was never synced, so message 1 comes back: it is delivered again rather than
    // lost.
    EXPECT_EQ(numbers(queue), (std::vector<int>{1, 2, 3}));
}

TEST_F(Queue, BoundDropsTheOldest)
{
    DiskQueue queue;
    ASSERT_EQ(queue.open(folder(), 3), QString());
    qint64 dropped = 0;
    // With a bound of 3, messages 4 and 5 each drop one of the oldest, giving a total of 2.
    for (int n = 1; n <= 5; ++n)
        dropped += queue.append(message(n));
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(numbers(queue), (std::vector<int>{3, 4, 5}));
    queue.sync();
}

TEST_F(Queue, ASmallerBoundOnTheNextRunDropsTheOldest)
{
    {
        // There is no explicit sync; the destructor writes the state.
        DiskQueue queue;
        ASSERT_EQ(queue.open(folder(), 10), QString());
        for (int n = 1; n <= 3; ++n)
            queue.append(message(n));
    }
    DiskQueue queue;
    ASSERT_EQ(queue.open(folder(), 2), QString());
    // Three were stored and the new bound is 2, so opening drops one, the oldest.
    EXPECT_EQ(queue.droppedAtOpen(), 1);
    EXPECT_EQ(numbers(queue), (std::vector<int>{2, 3}));
}

TEST_F(Queue, ATornOrDamagedRecordKeepsTheOnesBeforeIt)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        std::vector<int> left;
    };
    // Each case damages only the end of the single segment, and `left` lists the messages that
    // must survive.
    const Case cases[] = {
        {"last record cut short", [](QByteArray& b) { b.chop(3); }, {1, 2}},
        {"only a partial header", [](QByteArray& b) { b.append("MQR1\0\0", 6); }, {1, 2, 3}},
        {"a flipped payload byte", [](QByteArray& b) { b[b.size() - 2] = char(b[b.size() - 2] ^ 0x20); }, {1, 2}},
        {"a huge length", [](QByteArray& b) { b.append(QByteArray("MQR1\x7f\xff\xff\xff\0\0\0\0", 12)); }, {1, 2, 3}},
        {"garbage", [](QByteArray& b) { b.append("xyz"); }, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        {
            DiskQueue queue;
            ASSERT_EQ(queue.open(dir.path(), 100), QString());
            for (int n = 1; n <= 3; ++n)
                queue.append(message(n));
        }
        // With three messages, the queue has exactly one segment.
        const QString segment = QDir(dir.path()).filePath(segments(dir.path()).front());
        QFile file(segment);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        c.damage(bytes);
        // Truncating and then writing replaces the file's content with the damaged bytes.
        file.resize(0);
        file.write(bytes);
        file.close();

        // The optional lets the queue be destroyed and rebuilt in place, so the folder is released
        // between the two opens.
        std::optional<DiskQueue> queue(std::in_place);
        ASSERT_EQ(queue->open(dir.path(), 100), QString());
        // Each case counts as exactly one damaged spot.
        EXPECT_EQ(queue->damagedAtOpen(), 1);
        EXPECT_EQ(numbers(*queue), c.left);
        // The damage is cut off, so what is appended now is read back after a restart.
        queue->append(message(9));
        queue.reset();
        queue.emplace();
        ASSERT_EQ(queue->open(dir.path(), 100), QString());
        std::vector<int> expected = c.left;
        expected.push_back(9);
        EXPECT_EQ(numbers(*queue), expected);
        // Opening again finds no damage, because the first open cut it off.
        EXPECT_EQ(queue->damagedAtOpen(), 0);
    }
}

TEST_F(Queue, SegmentsRollAndDeliveredOnesAreDeleted)
{
    std::optional<DiskQueue> queue(std::in_place);
    ASSERT_EQ(queue->open(folder(), 100000), QString());
    // This fills two whole segments and 10 records of a third.
    const qint64 total = 2 * DiskQueue::kSegmentRecords + 10;
    for (qint64 n = 1; n <= total; ++n)
        queue->append(message(int(n)));
    EXPECT_EQ(segments(folder()).size(), 3);
    // Removing kSegmentRecords + 5 empties the first segment, so its file is deleted and the head
    // becomes message kSegmentRecords + 6.
    for (qint64 n = 0; n < DiskQueue::kSegmentRecords + 5; ++n)
        queue->removeFirst();
    EXPECT_EQ(segments(folder()).size(), 2);
    EXPECT_EQ(queue->at(0)->payload, message(int(DiskQueue::kSegmentRecords + 6)).payload);
    while (!queue->isEmpty())
        queue->removeFirst();
    // The segment being written stays until it is full.
    EXPECT_EQ(segments(folder()).size(), 1);
    queue.reset();
    queue.emplace();
    ASSERT_EQ(queue->open(folder(), 100000), QString());
    EXPECT_TRUE(queue->isEmpty());
    // An empty queue on reopen leaves no segment files behind.
    EXPECT_TRUE(segments(folder()).isEmpty()); // nothing left to keep
}

TEST_F(Queue, OneProgramPerFolder)
{
    DiskQueue first;
    ASSERT_EQ(first.open(folder(), 10), QString());
    DiskQueue second;
    const QString error = second.open(folder(), 10);
    // The second open of a folder that is already open fails with an error that names the cause.
    EXPECT_TRUE(error.contains(QStringLiteral("in use by another program"))) << error.toStdString();

    QFile file(m_dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DiskQueue onAFile;
    // A path that is a plain file cannot become the queue folder.
    EXPECT_TRUE(onAFile.open(file.fileName(), 10).startsWith(QStringLiteral("cannot create the queue folder")));
}
