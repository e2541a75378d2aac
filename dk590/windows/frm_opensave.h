#pragma once

// TfrmOpenSave: the chooser before Open and Save, with up to three choices
// and "Cancel"; the caller sets the caption and the texts for each use.

#include <QDialog>

class QPushButton;

namespace dk590 {

class TfrmOpenSave : public QDialog {
    Q_OBJECT
public:
    // The results the choices give.
    enum Result { Sets = 1, Cancel = 2, SingleSet = 7, Graph = 9 };

    explicit TfrmOpenSave(QWidget* parent = nullptr);

    // A choice with an empty text is not offered.
    void setChoices(const QString& caption, const QString& sets, const QString& singleSet, const QString& graph);
    // Modal; one of Result.
    int choose();

    QPushButton* btnOpenSets = nullptr;
    QPushButton* btnOpenSingleSet = nullptr;
    QPushButton* btnOpenGraph = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace dk590
