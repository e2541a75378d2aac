/*
 * Builds a small modal chooser of up to three choice buttons plus Cancel, each of which ends the
 * dialog with its own Result code. The constructor creates the buttons without texts. setChoices
 * fills or hides them for one use. choose centres the dialog, runs it, and turns any other outcome
 * into Cancel.
 */
#include "dk590/windows/frm_opensave.h"

#include "ui_common/dialog_common.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace dk590 {

TfrmOpenSave::TfrmOpenSave(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpenSave"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto choice = [&](const char* name, int result) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumWidth(360);
        // The code is captured by value, so each button ends exec with its own Result rather than
        // the last one built.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        layout->addWidget(button);
        return button;
    };
    btnOpenSets = choice("btnOpenSets", Sets);
    btnOpenSingleSet = choice("btnOpenSingleSet", SingleSet);
    btnOpenGraph = choice("btnOpenGraph", Graph);
    layout->addSpacing(8);
    btnCancel = choice("btnCancel", Cancel);
    btnCancel->setText(QStringLiteral("Cancel"));
    // Cancel drops the 360-pixel minimum the choices get and sits centred beneath them.
    btnCancel->setMinimumWidth(0);
    layout->setAlignment(btnCancel, Qt::AlignHCenter);
}

void TfrmOpenSave::setChoices(const QString& caption, const QString& sets, const QString& singleSet,
                              const QString& graph)
{
    setWindowTitle(caption);
    const std::pair<QPushButton*, const QString*> buttons[] = {
        {btnOpenSets, &sets}, {btnOpenSingleSet, &singleSet}, {btnOpenGraph, &graph}};
    bool focused = false;
    for (const auto& [button, text] : buttons) {
        button->setText(*text);
        button->setVisible(!text->isEmpty());
        // The first offered choice becomes the default button. For example, with an empty sets
        // text, the single-set button is the one that takes Enter.
        if (!focused && !text->isEmpty()) {
            button->setDefault(true);
            focused = true;
        }
    }
    // Shrinks the dialog to fit once buttons have been hidden, so no gaps are left where they
    // were.
    adjustSize();
}

int TfrmOpenSave::choose()
{
    ui::centreOnScreen(this);
    const int result = exec();
    // Closing the window is the same as Cancel.
    return result == Sets || result == SingleSet || result == Graph ? result : Cancel;
}

} // namespace dk590
