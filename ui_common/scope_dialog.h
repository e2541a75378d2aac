#pragma once

// TfrmScope: the range dialog ("&All" or "&Select" from .. to) before saving or
// printing; DK590's copy doubles as the memory download's progress display.

#include "ui_common/dialog_common.h"
#include "ui_common/range_rule.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace ui {

struct ScopeValues {
    DialogResult result = DialogResult::None;
    bool selectAll = true;
    QString from;
    QString to;
    RangeChoice choice() const { return {selectAll, from, to}; }
};

class TfrmScope : public QDialog {
    Q_OBJECT
public:
    explicit TfrmScope(DialogVariant variant, QWidget* parent = nullptr);

    DialogVariant variant() const { return m_variant; }

    // Range mode: the caller's caption and boxes; the radio choice is kept
    // from the last use. prepareRange only fills, askRange also runs it modally.
    void prepareRange(const QString& caption, const QString& from, const QString& to);
    ScopeValues askRange(const QString& caption, const QString& from, const QString& to);
    ScopeValues values() const;

    // Download progress mode (shown without waiting, no buttons).
    void showDownloadProgress();
    void setProgressRange(int minimum, int maximum);
    void setProgressPosition(int position);
    void setTotalBytes(int total);
    void setReceivedBytes(int received);

    QGroupBox* grpRange = nullptr;
    QRadioButton* radAll = nullptr;
    QRadioButton* radNo = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edtSelFrom = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtSelTo = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel
    // DK590 only: the download's counts and bar.
    QLabel* lblReceivedText = nullptr;
    QLabel* lblTotalText = nullptr;
    QLabel* lblReceived = nullptr;
    QLabel* lblTotal = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setProgressPartVisible(bool visible);

    DialogVariant m_variant;
    DialogResult m_result = DialogResult::None;
};

} // namespace ui
