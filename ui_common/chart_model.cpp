/*
 * Sets the sizing rules of ChartModel and turns a model into state bytes and back.
 * encodeChartState streams fields through a Writer, which appends little-endian values to one
 * buffer. decodeChartState reads them in the same order through a Cursor whose first failure
 * sticks, so a run of reads can be checked once. Decoding builds a fresh model and checks counts,
 * enum bytes, axis limits and leftover bytes, and only on success moves it into the caller's
 * model. setSubsetCount and setPointCount keep each subset's x, y and filled vectors at pointCount
 * entries, which the encoder relies on when it indexes them.
 */
#include "ui_common/chart_model.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Chart state bytes, version 1. All numbers little-endian; str = u32 byte
// count + UTF-8 bytes; colour = u32 0xAARRGGBB; bool = u8 0 or 1.
//
//   "MCHT"            magic
//   u16               version (1)
//   str ×4            main title, subtitle, X axis label, Y axis label
//   u8 f64 f64        X scale: manual, min, max (OLE days)
//   u8 f64 f64        Y scale: manual, min, max
//   u8 ×9             plotting method, mark points, grid X, grid Y, legend,
//                     annotations shown, cursor prompt, customization, zoom mode
//   colour            Y axis colour
//   u32 u32           subset count (≤ 64), slots per subset (≤ 4 Mi, and
//                     ≤ 4 Mi slots over all subsets)
//   per subset:       str label, colour, u8 line type,
//                     filled bitmap: ceil(slots / 8) bytes, slot i = bit i % 8
//                     of byte i / 8; then f64 x, f32 y of each filled slot in order
//   u32               annotation count (≤ 1024)
//   per annotation:   f64 x, colour, u8 line type, str text
//
// Nothing may follow. Every count is checked against the bytes left before
// anything is allocated, so a short or lying block is an error.

namespace ui {

namespace {

constexpr char kMagic[4] = {'M', 'C', 'H', 'T'};
// Any other version is rejected by decodeChartState before any field is read.
constexpr std::uint16_t kVersion = 1;

// Appends fixed-width fields to one growing buffer in the order they are called; it has no failure
// state.
class Writer {
public:
    void u8(std::uint8_t v) { m_out.append(static_cast<char>(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u16(std::uint16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_out.append(b, 2);
    }
    void u32(std::uint32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_out.append(b, 4);
    }
    // The double's bits are copied into an integer so they can be byte-swapped to little-endian
    // without converting the value.
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m_out.append(b, 8);
    }
    void f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void str(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        // The length written is the UTF-8 byte count, not the QString length, so "é" writes 2, not
        // 1.
        u32(static_cast<std::uint32_t>(utf8.size()));
        m_out.append(utf8);
    }
    // QColor::rgba gives 0xAARRGGBB, so alpha is stored along with the colour.
    void colour(const QColor& c) { u32(c.rgba()); }
    void raw(const QByteArray& b) { m_out.append(b); }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// Bounds-checked reader; after the first failure every read fails.
class Cursor {
public:
    // Only a reference to the bytes is kept, so the byte array must outlive the Cursor, and the
    // pointers returned by take point into it.
    explicit Cursor(const QByteArray& bytes) : m_data(bytes) {}

    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    void fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
    }

    // Hands back a pointer to the next n bytes and advances only when that many remain. A negative
    // or too-large n records a truncation error with the current offset and does not move the
    // position.
    bool take(qsizetype n, const char** p)
    {
        if (failed())
            return false;
        if (n < 0 || n > remaining()) {
            fail(QStringLiteral("chart state is truncated at byte %1").arg(m_pos));
            return false;
        }
        *p = m_data.constData() + m_pos;
        m_pos += n;
        return true;
    }
    // Each fixed-width read returns 0 once the cursor has failed, so callers can read on and test
    // failed() once afterwards.
    std::uint8_t u8()
    {
        const char* p = nullptr;
        return take(1, &p) ? static_cast<std::uint8_t>(*p) : 0;
    }
    bool boolean()
    {
        // Any byte other than 0 or 1 fails the cursor; a byte of 2, for example, also reads as
        // false.
        const std::uint8_t v = u8();
        if (v > 1)
            fail(QStringLiteral("chart state holds a bad flag value %1").arg(v));
        return v == 1;
    }
    std::uint16_t u16()
    {
        const char* p = nullptr;
        return take(2, &p) ? qFromLittleEndian<std::uint16_t>(p) : 0;
    }
    std::uint32_t u32()
    {
        const char* p = nullptr;
        return take(4, &p) ? qFromLittleEndian<std::uint32_t>(p) : 0;
    }
    double f64()
    {
        const char* p = nullptr;
        if (!take(8, &p))
            return 0.0;
        const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(p);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    float f32()
    {
        // Built on u32, so a failed read gives all-zero bits, which is 0.0f.
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    QString str()
    {
        const std::uint32_t n = u32();
        const char* p = nullptr;
        // The claimed length is compared in 64 bits before take, so a huge value never narrows to
        // a negative size. An over-long text fails without consuming its bytes.
        if (failed() || n > static_cast<std::uint64_t>(remaining())) {
            fail(QStringLiteral("chart state holds a text longer than the bytes left"));
            return {};
        }
        take(static_cast<qsizetype>(n), &p);
        return QString::fromUtf8(p, static_cast<qsizetype>(n));
    }
    QColor colour() { return QColor::fromRgba(u32()); }
    template <typename E>
    E enumeration(int count, const char* what)
    {
        // An out-of-range byte fails the cursor and falls back to value 0, so the result is always
        // a declared enumerator. A zoom byte of 7 with count 4, for example, yields ZoomMode::None
        // plus an error.
        const std::uint8_t v = u8();
        if (v >= count)
            fail(QStringLiteral("chart state holds an unknown %1 %2").arg(QLatin1String(what)).arg(v));
        return static_cast<E>(v < count ? v : 0);
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    QString m_error;
};

// The field order here must match readScale and the layout above.
void writeScale(Writer& w, const AxisScale& s)
{
    w.boolean(s.manual);
    w.f64(s.min);
    w.f64(s.max);
}

AxisScale readScale(Cursor& c)
{
    AxisScale s;
    s.manual = c.boolean();
    s.min = c.f64();
    s.max = c.f64();
    return s;
}

} // namespace

QColor defaultSubsetColor(int index)
{
    // Indices wrap both ways over the 8 colours: index 9 gives the second colour, and index -1
    // gives the last, since ((-1 % 8) + 8) % 8 = 7.
    static const QColor palette[] = {
        QColor(0, 0, 160),   QColor(0, 128, 0),   QColor(160, 0, 160), QColor(0, 128, 128),
        QColor(128, 64, 0),  QColor(96, 96, 96),  QColor(0, 96, 192),  QColor(192, 96, 0),
    };
    constexpr int n = static_cast<int>(sizeof(palette) / sizeof(palette[0]));
    return palette[((index % n) + n) % n];
}

void ChartModel::setSubsetCount(int n)
{
    // The point count is cut first, so the new subsets below are sized from a count that keeps all
    // slots within kMaxSlots. With 64 subsets, for example, each may hold 4194304 / 64 = 65536
    // points.
    n = std::clamp(n, 0, kMaxSubsets);
    if (n > 0 && pointCount > kMaxSlots / n)
        setPointCount(kMaxSlots / n);
    const int old = static_cast<int>(subsets.size());
    subsets.resize(static_cast<size_t>(n));
    // Existing subsets keep their data and colour. Only subsets added past the old size get a
    // default colour and pointCount zeroed, unfilled slots.
    for (int i = old; i < n; ++i) {
        ChartSubset& s = subsets[static_cast<size_t>(i)];
        s.color = defaultSubsetColor(i);
        s.x.assign(static_cast<size_t>(pointCount), 0.0);
        s.y.assign(static_cast<size_t>(pointCount), 0.0f);
        s.filled.assign(static_cast<size_t>(pointCount), 0);
    }
}

void ChartModel::setPointCount(int n)
{
    // The count is clamped to [0, kMaxPoints], then to each current subset's share of kMaxSlots.
    // Resizing keeps existing slots and appends unfilled zero slots.
    n = std::clamp(n, 0, kMaxPoints);
    if (!subsets.empty())
        n = std::min(n, kMaxSlots / static_cast<int>(subsets.size()));
    pointCount = n;
    for (ChartSubset& s : subsets) {
        s.x.resize(static_cast<size_t>(n), 0.0);
        s.y.resize(static_cast<size_t>(n), 0.0f);
        s.filled.resize(static_cast<size_t>(n), 0);
    }
}

// Expects every subset to hold at least pointCount entries in x, y and filled, as the two setters
// keep them.
QByteArray encodeChartState(const ChartModel& m)
{
    Writer w;
    w.raw(QByteArray(kMagic, 4));
    w.u16(kVersion);

    const ChartSettings& s = m.settings;
    w.str(s.mainTitle);
    w.str(s.subTitle);
    w.str(s.xAxisLabel);
    w.str(s.yAxisLabel);
    writeScale(w, s.x);
    writeScale(w, s.y);
    w.u8(static_cast<std::uint8_t>(s.plotting));
    w.boolean(s.markPoints);
    w.boolean(s.gridX);
    w.boolean(s.gridY);
    w.boolean(s.showLegend);
    w.boolean(s.showAnnotations);
    w.boolean(s.cursorPrompt);
    w.boolean(s.allowCustomization);
    w.u8(static_cast<std::uint8_t>(s.zoom));
    w.colour(s.yAxisColor);

    w.u32(static_cast<std::uint32_t>(m.subsets.size()));
    w.u32(static_cast<std::uint32_t>(m.pointCount));
    // One bit per slot, rounded up to whole bytes: 10 slots need 2 bytes.
    const size_t bitmapBytes = (static_cast<size_t>(m.pointCount) + 7) / 8;
    for (const ChartSubset& sub : m.subsets) {
        w.str(sub.label);
        w.colour(sub.color);
        w.u8(static_cast<std::uint8_t>(sub.lineType));
        QByteArray bitmap(static_cast<qsizetype>(bitmapBytes), '\0');
        // Slot i sets bit i % 8 of byte i / 8. With 10 slots and slots 0 and 9 filled, the bitmap
        // is 0x01 0x02.
        for (int i = 0; i < m.pointCount; ++i)
            if (sub.filled[static_cast<size_t>(i)])
                bitmap[i / 8] = static_cast<char>(static_cast<std::uint8_t>(bitmap[i / 8]) | (1u << (i % 8)));
        w.raw(bitmap);
        // Only filled slots write their 12 bytes (an f64 x and an f32 y), in slot order, so the
        // reader knows from the bitmap how many to expect.
        for (int i = 0; i < m.pointCount; ++i) {
            if (!sub.filled[static_cast<size_t>(i)])
                continue;
            w.f64(sub.x[static_cast<size_t>(i)]);
            w.f32(sub.y[static_cast<size_t>(i)]);
        }
    }

    w.u32(static_cast<std::uint32_t>(m.annotations.size()));
    for (const VertLineAnnotation& a : m.annotations) {
        w.f64(a.x);
        w.colour(a.color);
        w.u8(static_cast<std::uint8_t>(a.lineType));
        w.str(a.text);
    }
    return w.take();
}

bool decodeChartState(const QByteArray& bytes, ChartModel& out, QString* error)
{
    auto failWith = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (bytes.isEmpty())
        return failWith(QStringLiteral("chart state is empty"));
    // Six bytes cover the magic and the version, so the skip and the version read below cannot run
    // short.
    if (bytes.size() < 6 || std::memcmp(bytes.constData(), kMagic, 4) != 0)
        return failWith(QStringLiteral("not a chart state (wrong magic)"));

    Cursor c(bytes);
    const char* skip = nullptr;
    c.take(4, &skip);
    const std::uint16_t version = c.u16();
    if (version != kVersion)
        return failWith(QStringLiteral("chart state version %1 is not supported").arg(version));

    ChartModel m;
    ChartSettings& s = m.settings;
    s.mainTitle = c.str();
    s.subTitle = c.str();
    s.xAxisLabel = c.str();
    s.yAxisLabel = c.str();
    s.x = readScale(c);
    s.y = readScale(c);
    s.plotting = c.enumeration<PlottingMethod>(2, "plotting method");
    s.markPoints = c.boolean();
    s.gridX = c.boolean();
    s.gridY = c.boolean();
    s.showLegend = c.boolean();
    s.showAnnotations = c.boolean();
    s.cursorPrompt = c.boolean();
    s.allowCustomization = c.boolean();
    s.zoom = c.enumeration<ZoomMode>(4, "zoom mode");
    s.yAxisColor = c.colour();
    // This is checked only while the cursor is sound. After a failed read the limits are zeros,
    // and the cursor's own error is returned at the count check below.
    if (!c.failed() && !(std::isfinite(s.x.min) && std::isfinite(s.x.max) && std::isfinite(s.y.min) &&
                         std::isfinite(s.y.max)))
        return failWith(QStringLiteral("chart state holds an axis limit that is not a number"));

    const std::uint32_t subsetCount = c.u32();
    const std::uint32_t pointCount = c.u32();
    if (c.failed())
        return failWith(c.error());
    if (subsetCount > static_cast<std::uint32_t>(ChartModel::kMaxSubsets))
        return failWith(QStringLiteral("chart state holds %1 subsets, more than %2")
                            .arg(subsetCount)
                            .arg(ChartModel::kMaxSubsets));
    if (pointCount > static_cast<std::uint32_t>(ChartModel::kMaxPoints))
        return failWith(QStringLiteral("chart state holds %1 points per subset, more than %2")
                            .arg(pointCount)
                            .arg(ChartModel::kMaxPoints));
    // Multiplied in 64 bits so the product cannot wrap. With 64 subsets of 4194304 points each,
    // both counts pass alone but the product is far above kMaxSlots.
    if (std::uint64_t{subsetCount} * pointCount > static_cast<std::uint64_t>(ChartModel::kMaxSlots))
        return failWith(QStringLiteral("chart state holds %1 subsets of %2 points, more than %3 points in all")
                            .arg(subsetCount)
                            .arg(pointCount)
                            .arg(ChartModel::kMaxSlots));
    const qsizetype bitmapBytes = (static_cast<qsizetype>(pointCount) + 7) / 8;
    // Each subset needs at least its label length, colour, line type and bitmap.
    const qsizetype minPerSubset = 4 + 4 + 1 + bitmapBytes;
    if (static_cast<qsizetype>(subsetCount) * minPerSubset > c.remaining())
        return failWith(QStringLiteral("chart state claims more points than it holds"));

    m.pointCount = static_cast<int>(pointCount);
    m.subsets.resize(subsetCount);
    for (ChartSubset& sub : m.subsets) {
        sub.label = c.str();
        sub.color = c.colour();
        sub.lineType = c.enumeration<LineType>(kLineTypeCount, "line type");
        const char* bitmap = nullptr;
        if (!c.take(bitmapBytes, &bitmap))
            return failWith(c.error());
        size_t filledCount = 0;
        for (qsizetype i = 0; i < bitmapBytes; ++i)
            filledCount += static_cast<size_t>(std::popcount(static_cast<unsigned>(static_cast<std::uint8_t>(bitmap[i]))));
        // Spare bits in the last bitmap byte must be zero. With 10 points, for example, the last
        // byte shifted right by 2 must be 0.
        if (pointCount % 8 != 0 && (static_cast<std::uint8_t>(bitmap[bitmapBytes - 1]) >> (pointCount % 8)) != 0)
            return failWith(QStringLiteral("chart state marks slots beyond the point count"));
        // Each filled slot needs 12 more bytes, so the bitmap's popcount bounds the bytes still
        // needed before the x and y vectors are allocated.
        if (filledCount * 12 > static_cast<size_t>(c.remaining()))
            return failWith(QStringLiteral("chart state claims more points than it holds"));
        sub.x.assign(pointCount, 0.0);
        sub.y.assign(pointCount, 0.0f);
        sub.filled.assign(pointCount, 0);
        // Slots are read in order and only where the bitmap bit is set, matching the encoder.
        // Unfilled slots stay zero.
        for (std::uint32_t i = 0; i < pointCount; ++i) {
            if (!(static_cast<std::uint8_t>(bitmap[i / 8]) & (1u << (i % 8))))
                continue;
            sub.filled[i] = 1;
            sub.x[i] = c.f64();
            sub.y[i] = c.f32();
        }
        if (c.failed())
            return failWith(c.error());
    }

    const std::uint32_t annotationCount = c.u32();
    if (c.failed())
        return failWith(c.error());
    // Each annotation needs at least an x, a colour, a line type and a text length: 8 + 4 + 1 + 4
    // = 17 bytes.
    constexpr qsizetype minPerAnnotation = 8 + 4 + 1 + 4;
    if (annotationCount > static_cast<std::uint32_t>(ChartModel::kMaxAnnotations) ||
        static_cast<qsizetype>(annotationCount) * minPerAnnotation > c.remaining())
        return failWith(QStringLiteral("chart state claims more annotations than it holds"));
    m.annotations.resize(annotationCount);
    for (VertLineAnnotation& a : m.annotations) {
        a.x = c.f64();
        a.color = c.colour();
        a.lineType = c.enumeration<LineType>(kLineTypeCount, "line type");
        a.text = c.str();
    }
    if (c.failed())
        return failWith(c.error());
    // The block must be consumed exactly, so any bytes left after the last annotation are an
    // error.
    if (c.remaining() != 0)
        return failWith(QStringLiteral("chart state has %1 unexpected bytes at its end").arg(c.remaining()));

    // The caller's model is replaced only here; every failure path above returns first and leaves
    // it as it was.
    out = std::move(m);
    return true;
}

} // namespace ui
