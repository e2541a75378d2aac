#pragma once

// TfrmDataLogger ("DataLogger"): the data sets of the logger memory. Left the
// list of sets (Grid2) with the highest and lowest reading of the shown set;
// right the chart (PESGraph1) over the table of its readings (Grid1). The
// window only paints: the sets belong to the data logger (DataSetSource).

#include "dk590/logic/views.h"
#include "meter_logger/datasets.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QSplitter;
class QTableView;

namespace ui {
class Chart;
}

namespace dk590 {

class SettingsStore;


// Grid2: columns "Set", "DATE", "TIME", "Rate", "Nums". Texts are made when
// asked for, from a copy of the sets' rows (a few dozen bytes each). With no
// set the list shows one empty row, as a fresh grid does.
class DataSetListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;

    explicit DataSetListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setSets(const std::vector<logger::DataSet>& sets);
    int setCount() const { return static_cast<int>(m_sets.size()); }
    void setLocale(const QLocale& locale);
    QString text(int row, int column) const;   // row 0 = data set 0

private:
    std::vector<logger::DataSet> m_sets;
    QLocale m_locale;
};

// Grid1: columns "NO", "DATE", "TIME", "T", "UNIT", one row per reading of
// the shown set. A row keeps its time and where its "T" text lies in one
// shared run of characters; the other texts are made when asked for, so a set
// of 16,000 readings costs a few hundred kilobytes and no strings per cell.
class ReadingTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;

    // The rows of one set, built up before they are handed to the model.
    class Rows {
    public:
        void reserve(int count, int textChars);
        void append(double time, const std::string& text);
        int count() const { return static_cast<int>(m_rows.size()); }

    private:
        friend class ReadingTableModel;
        struct Row {
            double time;        // OLE day count
            quint32 textStart;  // the "T" text in m_text
            quint8 textLength;
        };
        std::vector<Row> m_rows;
        QString m_text;
    };

    explicit ReadingTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The readings of a set replace the rows; an empty set leaves no row at all.
    void setRows(Rows rows, char unitLetter);
    void setLocale(const QLocale& locale);
    int readingCount() const { return static_cast<int>(m_rows.m_rows.size()); }
    QString text(int row, int column) const;   // row 0 = reading 0

private:
    Rows m_rows;
    QChar m_unit;
    bool m_emptyRow = true;   // the fresh grid's one empty row, until a set is shown
    QLocale m_locale;
};

class TfrmDataLogger : public QWidget, public DataLoggerView {
    Q_OBJECT
public:
    // source: where the sets come from (the program passes its DataLogger;
    // tests pass a small fake).  Set-up of creation runs here (InitialDataLogger).
    TfrmDataLogger(DataSetSource& source, SettingsStore& settings, const QString& dataDir, QWidget* parent = nullptr);

    // Prepared for a download or an opened file: chart with one series,
    // Y 30..130, X now..now+500 s, 500 points; the titles from the settings
    // when titlesFromSettings.  Returns PrepareChart's error, or else a
    // template that could not be loaded; empty when fine.
    QString prepareForUse(bool titlesFromSettings);

    // DataLoggerView
    void fillDataSetList(const logger::DataSetTable& table) override;
    void ShowDataSet(int index) override;
    void showDownloadFailed() override;

    // The marker on the time of reading k (0-based) of the shown set.
    void MarkReading(int k);
    void Grid2Click(int row);   // row of the list, 1-based (row 0 is the header)
    void Grid1Click(int row);   // row of the table, 1-based
    ui::Chart* chart() const { return PESGraph1; }   // for Range, Undo Zoom, Print

    // Date, time and decimal formats of the texts made from now on; the
    // default is QLocale::system().
    void setLocale(const QLocale& locale);
    const QLocale& textLocale() const { return m_locale; }

    DataSetListModel* listModel() const { return m_listModel; }
    ReadingTableModel* tableModel() const { return m_tableModel; }

    // Headings of the three panes.
    QLabel* StaticText1 = nullptr;   // "Data Sets"
    QLabel* StaticText3 = nullptr;   // "Graph"
    QLabel* StaticText4 = nullptr;   // "Tabular"
    QTableView* Grid2 = nullptr;
    QLabel* Label1 = nullptr;        // "MAX"
    QLabel* Label2 = nullptr;        // "MIN"
    QLabel* lblT1MAX = nullptr;
    QLabel* lblT1MIN = nullptr;
    ui::Chart* PESGraph1 = nullptr;
    QTableView* Grid1 = nullptr;
    QSplitter* Splitter1 = nullptr;  // list | chart and table
    QSplitter* Splitter2 = nullptr;  // chart over table

    void StaticText1Click();
    void StaticText3Click();
    void StaticText4Click();

signals:
    void zoomedIn();   // PESGraph1ZoomIn: the main window enables "Undo Zoom"

protected:
    void closeEvent(QCloseEvent* event) override;   // FormClose
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitialDataLogger();
    void PESGraph1CustomizeDlg(bool accepted);
    void PESGraph1Click();
    void headingClicked(QLabel* heading);
    void fillExtremes(int maxRow, int minRow);
    // The list pane's width that shows every column of Grid2 whole.
    int listPaneWidth() const;
    QString timeText(double ole) const;

    DataSetSource& m_source;
    SettingsStore& m_settings;
    QString m_dataDir;
    QLocale m_locale = QLocale::system();
    DataSetListModel* m_listModel = nullptr;
    ReadingTableModel* m_tableModel = nullptr;
    bool m_showing = false;
};

} // namespace dk590
