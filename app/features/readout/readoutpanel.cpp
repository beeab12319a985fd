/*
 * Shows the status bar's text in a tool window, one part a line, with a button to copy it.
 * showReadout has readoutLines cut the text up and puts the result in the text box, which is the
 * only place it is kept; shownText reads it back for the clipboard.
 */
#include "readoutpanel.h"

#include "uitext.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

// "(0, 0, 0) m  |E| 1 V/m" gives two lines; an empty text gives none.
QStringList readoutLines(const QString& statusText) {
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    QStringList lines;
    for (const QString& part : statusText.split(gap))
        if (const QString t = part.trimmed(); !t.isEmpty())
            lines << t;
    return lines;
}

ReadoutPanel::ReadoutPanel(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName("ReadoutPanel");
    Text = new QPlainTextEdit(this);
    Text->setObjectName("ReadoutText");
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    CopyBtn = new QPushButton(this);
    CopyBtn->setObjectName("ReadoutCopyBtn");
    connect(CopyBtn, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(shownText()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CopyBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text, 1);
    layout->addLayout(buttons);
    resize(360, 200);
    // Sets the button's label, so CopyBtn must exist by now.
    retranslate();
}

void ReadoutPanel::retranslate() {
    setWindowTitle(uiText("Readout", "Title", "Readout"));
    CopyBtn->setText(uiText("Readout", "Copy", "Copy"));
}

void ReadoutPanel::showReadout(const QString& statusText) {
    const QString text = readoutLines(statusText).join('\n');
    // Mouse moves bring the same text again and again; setting it anew would lose the user's
    // selection.
    if (Text->toPlainText() != text)
        Text->setPlainText(text);
}

QString ReadoutPanel::shownText() const {
    return Text->toPlainText();
}

// Closing hides the window without deleting it, so the owner can show it again; the signal lets it
// untick its menu item.
void ReadoutPanel::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    emit closed();
}
