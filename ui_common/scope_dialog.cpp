/*
 * Builds the range dialog, which offers All or a from–to selection with OK and Cancel, and records
 * how it was closed. For the Dk590 variant only, it also builds byte counts and a progress bar,
 * and the dialog then switches between two modes. prepareRange shows the range group and hides the
 * progress part. showDownloadProgress does the reverse and shows the dialog without blocking.
 * done() stores Ok or Cancel in m_result, and values() reads it together with the radio button and
 * both boxes. prepareRange resets the result to None first, so a dialog that has not been closed
 * since reads as None.
 */
#include "ui_common/scope_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

TfrmScope::TfrmScope(DialogVariant variant, QWidget* parent) : QDialog(parent), m_variant(variant)
{
    // Set for both variants; only the title and font differ between them.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (variant == DialogVariant::Pellorvane) {
        setWindowTitle(QStringLiteral("Print Range"));
        setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    } else {
        setFont(QFont(QStringLiteral("Tahoma"), 8));
    }

    auto* layout = new QVBoxLayout(this);
    grpRange = new QGroupBox(this);
    auto* grid = new QGridLayout(grpRange);
    radAll = new QRadioButton(QStringLiteral("&All"), grpRange);
    radNo = new QRadioButton(QStringLiteral("&Select"), grpRange);
    // Checked only here, never in prepareRange, so a dialog reused for several commands opens on
    // whatever was chosen last.
    radAll->setChecked(true);
    Label1 = new QLabel(QStringLiteral("&from"), grpRange);
    edtSelFrom = new QLineEdit(grpRange);
    // The buddy makes the "&from" mnemonic move focus into the box; "&to" works the same way
    // below.
    Label1->setBuddy(edtSelFrom);
    Label2 = new QLabel(QStringLiteral("&to"), grpRange);
    edtSelTo = new QLineEdit(grpRange);
    Label2->setBuddy(edtSelTo);
    grid->addWidget(radAll, 0, 0, 1, 2);
    grid->addWidget(radNo, 1, 0, 1, 2);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(edtSelFrom, 2, 1);
    grid->addWidget(Label2, 3, 0);
    grid->addWidget(edtSelTo, 3, 1);
    auto* buttons = new QHBoxLayout;
    // OK and Cancel are children of grpRange, so hiding the group in progress mode hides the
    // buttons too.
    BitBtn1 = new QPushButton(QStringLiteral("OK"), grpRange);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), grpRange);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 4, 0, 1, 2);
    layout->addWidget(grpRange);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Only this variant creates the progress widgets; in every other variant those pointers stay
    // null.
    if (variant == DialogVariant::Dk590) {
        auto* counts = new QGridLayout;
        lblReceivedText = new QLabel(QStringLiteral("bytes received"), this);
        lblReceived = new QLabel(QStringLiteral("0"), this);
        lblTotalText = new QLabel(QStringLiteral("total bytes"), this);
        lblTotal = new QLabel(QStringLiteral("0"), this);
        counts->addWidget(lblReceivedText, 0, 0);
        counts->addWidget(lblReceived, 0, 1);
        counts->addWidget(lblTotalText, 1, 0);
        counts->addWidget(lblTotal, 1, 1);
        layout->addLayout(counts);
        ProgressBar1 = new QProgressBar(this);
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
        layout->addWidget(ProgressBar1);
        // Both parts start hidden, so nothing shows until prepareRange or showDownloadProgress
        // picks a mode.
        setProgressPartVisible(false);
        grpRange->setVisible(false);
    }
}

void TfrmScope::setProgressPartVisible(bool visible)
{
    // The other variants never created these widgets, so the loop would dereference null pointers.
    if (m_variant != DialogVariant::Dk590)
        return;
    for (QWidget* w : {static_cast<QWidget*>(lblReceivedText), static_cast<QWidget*>(lblReceived),
                       static_cast<QWidget*>(lblTotalText), static_cast<QWidget*>(lblTotal),
                       static_cast<QWidget*>(ProgressBar1)})
        w->setVisible(visible);
}

void TfrmScope::prepareRange(const QString& caption, const QString& from, const QString& to)
{
    setWindowTitle(caption);
    edtSelFrom->setText(from);
    edtSelTo->setText(to);
    grpRange->setVisible(true);
    setProgressPartVisible(false);
    m_result = DialogResult::None;
    // Shrinks the dialog to whichever part is visible now, after the swap from progress mode.
    adjustSize();
}

ScopeValues TfrmScope::askRange(const QString& caption, const QString& from, const QString& to)
{
    prepareRange(caption, from, to);
    // Blocks until OK, Cancel or close; done() has set m_result before exec returns.
    exec();
    return values();
}

ScopeValues TfrmScope::values() const
{
    ScopeValues v;
    v.result = m_result;
    // selectAll is true when All is checked; otherwise from and to carry the box texts as typed.
    v.selectAll = radAll->isChecked();
    v.from = edtSelFrom->text();
    v.to = edtSelTo->text();
    return v;
}

void TfrmScope::showDownloadProgress()
{
    grpRange->setVisible(false);
    setProgressPartVisible(true);
    adjustSize();
    // Non-modal show: the call returns at once and the caller drives the setters below.
    show();
}

void TfrmScope::setProgressRange(int minimum, int maximum)
{
    // A maximum below the minimum collapses to the minimum, so (10, 5) becomes the range 10..10.
    // The null check makes this a no-op outside Dk590.
    if (ProgressBar1)
        ProgressBar1->setRange(minimum, std::max(minimum, maximum));
}

void TfrmScope::setProgressPosition(int position)
{
    if (ProgressBar1)
        ProgressBar1->setValue(position);
}

void TfrmScope::setTotalBytes(int total)
{
    if (lblTotal)
        lblTotal->setNum(total);
}

void TfrmScope::setReceivedBytes(int received)
{
    if (lblReceived)
        lblReceived->setNum(received);
}

void TfrmScope::done(int r)
{
    // Any code other than Accepted counts as Cancel, including a close by Escape or the title bar.
    m_result = r == QDialog::Accepted ? DialogResult::Ok : DialogResult::Cancel;
    QDialog::done(r);
}

void TfrmScope::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Called after the base handler, so the dialog is re-centred every time it is shown.
    centreOnScreen(this);
}

} // namespace ui
