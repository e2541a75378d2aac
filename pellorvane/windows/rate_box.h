#pragma once

// MaskEdit1 of the recording windows: "  MM : SS  " with two digits each.

#include <QLineEdit>

class QBoxLayout;

namespace pellorvane {

class RateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit RateBox(QWidget* parent = nullptr);
    // The text as the box shows it, blanks of unfilled places included.
    QString boxText() const { return displayText(); }

signals:
    // Every change of the text, the program's own included.
    void rateTextChanged(const QString& text);
};

// The box between its captions "Sampling Rate" and "MM:SS", after a gap, at
// the end of a recording window's row of buttons.
RateBox* addRateBox(QWidget* parent, QBoxLayout* row);

} // namespace pellorvane
