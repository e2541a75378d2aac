/*
 * Test doubles for the dk590 view interfaces that only record what they are told, in public fields
 * a test reads back afterwards. FakeMainView is the root the logic sees: it owns the panel and
 * list from the start, makes the graph only when createGraphWindow is called, and makes the data
 * logger window on the first showDataLoggerWindow. The hex helpers build the frames and commands a
 * test feeds into the fake serial port or expects to find among its writes.
 */
#pragma once
// Views that record what the logic told them, standing in for the windows.

#include "dk590/logic/sampling.h"
#include "dk590/logic/views.h"
#include "meter_logger/datasets.h"
#include "tests/support/hex.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace dk590_test {

// Frames and commands as they appear on the line.
inline QByteArray hex(const char* text)
{
    return test_support::hexBytes<QByteArray>(text);
}
inline QByteArray command(char code)
{
    // Eight bytes: 02, the code, five zero bytes and 03, so any single-letter command the logic
    // writes can be compared whole.
    return hex("02") + QByteArray(1, code) + hex("00 00 00 00 00 03");
}
inline const QByteArray kLongIdRequest = hex("02 4B 00 00 00 00 00 00 00 03");
// Status A 0, current 5.20 degrees C.
inline const QByteArray kFrame520 = hex("02 00 00 00 02 08 00 00 00 00 00 00 00 00 00 03");
// Current 123.45.
inline const QByteArray kFrame12345 = hex("02 00 00 00 30 39 00 00 00 00 00 00 00 00 00 03");

class FakePanel : public dk590::PanelView {
public:
    void SetNoConnection(bool shown) override { noConnection = shown; }
    // Only the step and the model are kept; the reading passed with them is dropped.
    void readingStepDecoded(logger::DecodeStep step, const logger::MeterReading&, int model) override
    {
        steps.push_back(step);
        lastModel = model;
    }
    bool noConnection = false;
    std::vector<logger::DecodeStep> steps;
    int lastModel = 0;
};

class FakeList : public dk590::ListView {
public:
    int sampleRowCount() const override { return static_cast<int>(rows.size()); }
    void AddSampleRow(const dk590::SampleRow& row) override { rows.push_back(row); }
    void clearSampleRows() override { rows.clear(); }
    std::vector<dk590::SampleRow> rows;
};

class FakeGraph : public dk590::GraphView {
public:
    // Every slot starts at (0, 0), so a slot never written reads back an x of 0.
    FakeGraph() { slotData.fill({0, 0}); }
    void ResetSubsets() override
    {
        slotData.fill({0, 0});
        ++resets;
    }
    void setPoint(int slot, double x, double y) override
    {
        // at() throws for a slot outside 0..kGraphSlots-1, so an out-of-range slot fails the test
        // rather than writing past the array.
        slotData.at(static_cast<std::size_t>(slot)) = {x, y};
        lastSlot = slot;
        ++points;
    }
    double pointX(int slot) const override { return slotData.at(static_cast<std::size_t>(slot)).first; }
    // Moves the slots left by count and zeroes the freed tail. With count 2, slots a b c d …
    // become c d … 0 0.
    void dropOldestPoints(int count) override
    {
        std::move(slotData.begin() + count, slotData.end(), slotData.begin());
        std::fill(slotData.end() - count, slotData.end(), std::pair<double, double>{0, 0});
    }
    void setTimeWindow(double l, double r) override
    {
        left = l;
        right = r;
    }
    void redraw() override { ++redraws; }
    void restoreWindow() override { ++restores; }

    std::array<std::pair<double, double>, dk590::kGraphSlots> slotData;
    // Stays -1 until the first setPoint.
    int lastSlot = -1;
    int points = 0;
    int resets = 0;
    int redraws = 0;
    int restores = 0;
    double left = 0;
    double right = 0;
};

class FakeDataLoggerWindow : public dk590::DataLoggerView {
public:
    // Only the number of sets is kept; -1 means the list was never filled.
    void fillDataSetList(const logger::DataSetTable& table) override { listedSets = table.count(); }
    void ShowDataSet(int index) override { shown.push_back(index); }
    void showDownloadFailed() override { ++failuresShown; }
    int listedSets = -1;
    std::vector<int> shown;
    int failuresShown = 0;
};

class FakeMainView : public dk590::MainView {
public:
    // panel indexes the two-entry status array; at() throws for any other index.
    void setStatusText(int panel, const QString& text) override { status.at(static_cast<std::size_t>(panel)) = text; }
    void setRunStopEnabled(bool run, bool stop) override
    {
        runEnabled = run;
        stopEnabled = stop;
    }
    void setPortEntries(const QStringList& names) override { ports = names; }
    void selectPort(int index) override { selected = index; }
    void removePort(int index) override
    {
        ports.removeAt(index);
        removed.append(index);
    }
    void setPortAdvice(const QString& text) override { portAdvice = text; }
    void setSplashText(const QString& text) override { splash = text; }
    void closeSplash() override { splashOpen = false; }
    void setBusyCursor(bool b) override { busy = b; }
    void showMessage(const QString& text) override { messages.append(text); }
    // These return pointers to windows the fake owns; graph() is null until createGraphWindow has
    // run.
    dk590::PanelView* panel() override { return panelWindow.get(); }
    dk590::GraphView* graph() override { return graphWindow.get(); }
    dk590::ListView* list() override { return listWindow.get(); }
    dk590::GraphView* createGraphWindow() override
    {
        // Replaces any earlier graph, which destroys it, so a pointer taken from an earlier
        // graph() or createGraphWindow() no longer points at a live window.
        graphWindow = std::make_unique<FakeGraph>();
        ++graphsCreated;
        return graphWindow.get();
    }

    // The window and titlesSetOnCreation are set only on the first call; later calls reuse the
    // same window but still count as a showing.
    dk590::DataLoggerView* showDataLoggerWindow(bool titlesFromSettings) override
    {
        if (!dataLoggerWindow) {
            dataLoggerWindow = std::make_unique<FakeDataLoggerWindow>();
            titlesSetOnCreation = titlesFromSettings;
        }
        ++dataLoggerShown;
        return dataLoggerWindow.get();
    }
    dk590::DataLoggerView* dataLogger() override { return dataLoggerWindow.get(); }
    void openDownloadProgress() override { progressOpen = true; }
    void setDownloadProgress(int received, std::optional<int> total) override
    {
        // A missing total is stored as -1 so each entry stays a plain pair of ints.
        progress.emplace_back(received, total.value_or(-1));
    }
    void closeDownloadProgress() override { progressOpen = false; }

    std::array<QString, 2> status;
    bool runEnabled = false;
    bool stopEnabled = false;
    QStringList ports;
    // -2 tells "selectPort never called" apart from any index the logic could pass, including -1.
    int selected = -2;
    QList<int> removed;
    QString splash;
    QString portAdvice;
    // Starts true; only closeSplash clears it.
    bool splashOpen = true;
    bool busy = false;
    QStringList messages;
    int graphsCreated = 0;
    std::unique_ptr<FakePanel> panelWindow = std::make_unique<FakePanel>();
    std::unique_ptr<FakeGraph> graphWindow;
    std::unique_ptr<FakeList> listWindow = std::make_unique<FakeList>();
    std::unique_ptr<FakeDataLoggerWindow> dataLoggerWindow;
    bool titlesSetOnCreation = false;
    int dataLoggerShown = 0;
    bool progressOpen = false;
    std::vector<std::pair<int, int>> progress;
};

} // namespace dk590_test
