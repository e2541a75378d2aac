#pragma once

// TfrmAbout: the About box, also shown without its OK button as the splash
// window while the program starts; Label4 then carries the progress text.

#include <QDialog>

class QLabel;
class QPushButton;

namespace dk590 {

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Splash, About };

    explicit TfrmAbout(Mode mode, QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;         // "VOV EZUVOZUDI"
    QLabel* lblVersion = nullptr;       // "Version:"
    QLabel* lblFileVersion = nullptr;   // the program's version beside it
    QLabel* Label4 = nullptr;           // progress text of the splash
    QPushButton* btnOK = nullptr;
};

} // namespace dk590
