#pragma once

// TfrmPrintOption ("Print Option"): the data logger window prints either its
// chart or its table; a picture of each beside its button.

#include <QDialog>

class QLabel;
class QPushButton;

namespace dk590 {

class TfrmPrintOption : public QDialog {
    Q_OBJECT
public:
    enum Result { Cancel = 0, Graph = 1, Text = 2 };

    explicit TfrmPrintOption(QWidget* parent = nullptr);

    // Modal; one of Result.
    int choose();

    QLabel* Image1 = nullptr;   // a chart
    QLabel* Image2 = nullptr;   // a ruled table
    QPushButton* btnGraph = nullptr;
    QPushButton* btnText = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace dk590
