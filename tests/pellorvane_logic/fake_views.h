/*
 * Test doubles for the Pellorvane logic: each fake implements one view interface or the settings
 * store by recording what it was told in public fields that tests read directly. MemoryStore keeps
 * integers and texts in maps, reports success on every write and counts flushes. FakeGraph keeps
 * two channels of kGraphSlots slots each. FakeGraph and FakeList pass each rate text they are
 * given to an optional rateEdited callback, so a test can route it back into the recording the way
 * a real text box reports its edits. None of the fakes touches a window or a file.
 */
#pragma once
// Views and a settings store that record what the logic told them, standing
// in for Pellorvane's windows and its settings file.

#include "files/pellorvane_settings.h"
#include "pellorvane/logic/recording.h"
#include "pellorvane/logic/views.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pell_test {

inline QByteArray hex(const char* text)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the spaced notation in the
    // frame constants reads as plain bytes.
    return QByteArray::fromHex(QByteArray(text));
}

// Model 521: unit C, selector 2, T1 12.3 on the main display, T2 45.6 on the sub display.
inline const QByteArray kFrame521 = hex("02 80 80 01 23 04 56 03");
// Model 520: MAX and REL, 123.4, timer 05:30 in minutes and seconds.
inline const QByteArray kFrame520 = hex("02 91 10 12 34 05 30 03");
// The explicit length keeps all four bytes, including the final non-printing one.
inline const QByteArray kId521 = QByteArray("521\x13", 4);
inline const QByteArray kId520 = QByteArray("520\x13", 4);

class MemoryStore : public files::SettingsStore {
public:
    std::optional<int> readInteger(const QString& name) override
    {
        // An unknown name gives nullopt, as a store without that entry would.
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<int>(it->second);
    }
    bool writeInteger(const QString& name, int value) override
    {
        // Each write succeeds and overwrites; the maps let tests compare exactly what was stored,
        // for example after ExitProgram.
        values[name] = value;
        return true;
    }
    std::optional<QString> readText(const QString& name) override
    {
        const auto it = texts.find(name);
        return it == texts.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool writeText(const QString& name, const QString& value) override
    {
        texts[name] = value;
        return true;
    }
    QString flush() override
    {
        // Only counts the call and returns an empty text; tests use the count to check that the
        // settings are written once.
        ++flushes;
        return {};
    }
    std::map<QString, int> values;
    std::map<QString, QString> texts;
    int flushes = 0;
};

class FakePanel : public pellorvane::PanelView {
public:
    void showPanelState(const thermo::PanelState& s) override
    {
        // Keeps only the latest state; shown counts how often the panel was refreshed.
        state = s;
        ++shown;
    }
    thermo::PanelState state;
    int shown = 0;
};

class FakeMain : public pellorvane::MainView {
public:
    void setStatusText(const QString& text) override { status = text; }
    void showMessage(const QString& text) override { messages.append(text); }
    void setBusyCursor(bool b) override { busy = b; }
    void setPortAdvice(const QString& text) override { portAdvice = text; }
    QString status;
    QString portAdvice;
    QStringList messages;
    bool busy = false;
};

class FakeLinkTest : public pellorvane::LinkTestView {
public:
    void clearResult() override { lines.clear(); }
    void searchStarted() override
    {
        // A new search hides the earlier "no link" result and counts itself, so tests can see that
        // a second start during a search was ignored.
        searching = true;
        noLinkShown = false;
        ++searches;
    }
    void setNoLinkShown(bool shown) override { noLinkShown = shown; }
    void addResultLine(const QString& line) override { lines.append(line); }
    void searchEnded() override { searching = false; }
    void closeLinkTest() override { closed = true; }
    QStringList lines;
    bool searching = false;
    bool noLinkShown = false;
    bool closed = false;
    int searches = 0;
};

struct Buttons {
    bool run = false;
    bool pause = true;   // as the windows are designed
    // The defaulted comparison lets a test check both enabled flags in one EXPECT_EQ.
    bool operator==(const Buttons&) const = default;
};

struct Slot {
    double x = 0;
    double y = 0;
    // filled keeps an empty slot apart from a point at (0, 0).
    bool filled = false;
};

class FakeGraph : public pellorvane::GraphView {
public:
    // The window's rate box reports every new text back, as setting a box's text does.
    std::function<void(const QString&)> rateEdited;

    void prepareChart(int ch, const QString& main, const QString& sub, double lower, double upper) override
    {
        channels = ch;
        mainTitle = main;
        subTitle = sub;
        lowerLimit = lower;
        upperLimit = upper;
        // prepares counts the calls, so a test can tell whether the chart was set up at all.
        ++prepares;
    }
    void clearSlots(int count) override
    {
        // Empties only the first count slots of each channel; operator[] is unchecked, so count
        // must not exceed kGraphSlots.
        for (auto& channel : slotData)
            for (int i = 0; i < count; ++i)
                channel[static_cast<std::size_t>(i)] = {};
    }
    void resetPoints() override
    {
        for (auto& channel : slotData)
            channel.fill({});
    }
    void setPoint(int channel, int slot, double x, double y) override
    {
        // at() throws std::out_of_range for a channel other than 0 or 1 or a slot past the array,
        // so a bad index fails the test instead of writing elsewhere; writes counts the points set
        // per channel.
        slotData.at(static_cast<std::size_t>(channel)).at(static_cast<std::size_t>(slot)) = {x, y, true};
        ++writes[static_cast<std::size_t>(channel)];
    }
    void clearPoint(int channel, int slot) override
    {
        slotData.at(static_cast<std::size_t>(channel)).at(static_cast<std::size_t>(slot)) = {};
    }
    double pointX(int channel, int slot) const override
    {
        const Slot& s = slotData.at(static_cast<std::size_t>(channel)).at(static_cast<std::size_t>(slot));
        // An empty slot reads as 0.0.
        return s.filled ? s.x : 0.0;
    }
    void dropOldestPoints(int count) override
    {
        for (auto& channel : slotData) {
            // Shifts each channel left by count and empties the last count slots: with count 2,
            // slot 2 moves to slot 0; count must lie between 0 and kGraphSlots.
            std::move(channel.begin() + count, channel.end(), channel.begin());
            std::fill(channel.end() - count, channel.end(), Slot{});
        }
    }
    void setTimeWindow(double l, double r) override
    {
        left = l;
        right = r;
    }
    void setValueRange(double lower, double upper) override
    {
        lowerLimit = lower;
        upperLimit = upper;
    }
    void setRateText(const QString& text) override
    {
        rateText = text;
        // The callback runs inside this call with the same text, so the recording sees its own
        // rate change at once.
        if (rateEdited)
            rateEdited(text);
    }
    void setRunPauseEnabled(bool run, bool pause) override { buttons = {run, pause}; }
    void redraw() override { ++redraws; }

    int filledSlots(int channel) const
    {
        int n = 0;
        for (const Slot& s : slotData.at(static_cast<std::size_t>(channel)))
            n += s.filled ? 1 : 0;
        return n;
    }

    std::array<std::array<Slot, pellorvane::kGraphSlots>, 2> slotData{};
    std::array<int, 2> writes{};
    int channels = 0;
    QString mainTitle;
    QString subTitle;
    double lowerLimit = 0;
    double upperLimit = 0;
    double left = 0;
    double right = 0;
    QString rateText;
    Buttons buttons;
    int prepares = 0;
    int redraws = 0;
};

class FakeList : public pellorvane::ListView {
public:
    std::function<void(const QString&)> rateEdited;

    // The number of rows appended since the last clearRows.
    int recordedRows() const override { return static_cast<int>(rows.size()); }
    void appendRow(const pellorvane::SampleRow& row) override { rows.push_back(row); }
    void clearRows() override { rows.clear(); }
    void setRateText(const QString& text) override
    {
        rateText = text;
        if (rateEdited)
            rateEdited(text);
    }
    void setRunPauseEnabled(bool run, bool pause) override { buttons = {run, pause}; }
    bool acceptsRows() const override { return accepting; }

    bool accepting = true;   // false while a file replaces the table
    std::vector<pellorvane::SampleRow> rows;
    QString rateText;
    Buttons buttons;
};

} // namespace pell_test
