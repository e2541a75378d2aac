#include "files/line_source.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace files {

namespace {
// A device is read in blocks of many lines.
constexpr qint64 kReadBlock = 64 * 1024;
} // namespace

LineSource::LineSource(QIODevice& device)
    : m_device(&device)
{
}

LineSource::LineSource(QByteArrayView bytes)
    : m_data(bytes.data())
    , m_size(bytes.size())
    , m_atEnd(true)
{
}

void LineSource::fill(qsizetype n)
{
    if (m_atEnd || failed() || available() >= n)
        return;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    while (!m_atEnd && m_buffer.size() < n) {
        qint64 want = std::max<qint64>(kReadBlock, n - m_buffer.size());
        // A file or a buffer knows what is left: a small input costs a small buffer.
        if (!m_device->isSequential())
            want = std::clamp<qint64>(m_device->bytesAvailable(), 1, want);
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + static_cast<qsizetype>(want));
        const qint64 got = m_device->read(m_buffer.data() + had, want);
        if (got < 0) {
            m_buffer.truncate(had);
            m_error = m_device->errorString();
            break;
        }
        m_buffer.truncate(had + static_cast<qsizetype>(got));
        m_atEnd = got == 0;
    }
    m_data = m_buffer.constData();
    m_size = m_buffer.size();
}

qsizetype LineSource::lineEnd(qsizetype limit, Ends ends) const
{
    const char* p = m_data + m_pos;
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(limit)));
    qsizetype end = lf ? lf - p : -1;
    if (ends == Ends::CrOrLf) {
        // Only up to the LF: a line is rarely longer than a few dozen bytes.
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(lf ? end : limit)));
        if (cr)
            end = cr - p;
    }
    return end;
}

void LineSource::pass(qsizetype lineLength, Ends ends)
{
    // The line end at lineLength is in the buffer; its LF after a CR may not be yet.
    m_pos += lineLength;
    m_consumed += lineLength;
    qsizetype endLength = 1;
    if (ends == Ends::CrOrLf && m_data[m_pos] == '\r') {
        fill(2);
        if (available() >= 2 && m_data[m_pos + 1] == '\n')
            endLength = 2;
    }
    m_pos += endLength;
    m_consumed += endLength;
}

std::optional<LineSource::Line> LineSource::next(qsizetype maxBytes, Ends ends)
{
    // The longest line and a CR LF after it.
    fill(maxBytes + 2);
    if (failed() || available() == 0)
        return std::nullopt;
    const qsizetype left = available();
    const char* p = m_data + m_pos;
    const qsizetype end = lineEnd(std::min(left, maxBytes + 1), ends);
    Line line;
    if (end >= 0) {
        qsizetype length = end;
        if (ends == Ends::Lf && length > 0 && p[length - 1] == '\r')
            --length;
        line.bytes = QByteArrayView(p, length);
        line.ended = true;
        // The fill above brought the byte after a CR: pass() reads nothing and the view stays valid.
        pass(end, ends);
    } else if (left <= maxBytes) {
        // The last line, without a line end.
        line.bytes = QByteArrayView(p, left);
        m_pos += left;
        m_consumed += left;
    } else {
        line.bytes = QByteArrayView(p, maxBytes);
        line.longer = true;
        m_pos += maxBytes;
        m_consumed += maxBytes;
    }
    return line;
}

bool LineSource::skipRest(Ends ends)
{
    for (;;) {
        fill(1);
        if (failed() || available() == 0)
            return false;
        const qsizetype end = lineEnd(available(), ends);
        if (end >= 0) {
            pass(end, ends);
            return true;
        }
        m_consumed += available();
        m_pos = m_size;
    }
}

} // namespace files
