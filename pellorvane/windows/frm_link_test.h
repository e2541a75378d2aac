#pragma once

// TfrmLinkTest ("Link Test"): the port search's window.  No border and no
// close button: OK is the only way out.  Each showing runs one search.

#include "pellorvane/logic/views.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pellorvane {

class LinkController;

class TfrmLinkTest : public QDialog, public LinkTestView {
    Q_OBJECT
public:
    explicit TfrmLinkTest(LinkController& link, QWidget* parent = nullptr);
    ~TfrmLinkTest() override;

    // LinkTestView
    void clearResult() override;
    void searchStarted() override;
    void setNoLinkShown(bool shown) override;
    void addResultLine(const QString& line) override;
    void setPortDetails(const QString& text) override;
    void searchEnded() override;
    void closeLinkTest() override;

    // Closes the window whatever state it is in (the program ends).
    void forceClose();

    void FormActivate();
    void VaziButton11Click();
    void btnReLinkClick();
    void btnHelpClick();

    QLabel* imgNoLink = nullptr;
    QLabel* lblSearch = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;   // OK
    QPushButton* Button2 = nullptr;   // Retry
    QPushButton* Button3 = nullptr;   // Help

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LinkController& m_link;
    bool m_busyCursor = false;
    bool m_closing = false;
};

// The picture of imgNoLink: a meter whose cable to the computer is cut.
QPixmap paintNoLinkPicture(qreal devicePixelRatio = 1.0);

} // namespace pellorvane
