#pragma once
// View > "Readout": the whole readout of the status bar in a window of its own, one part a
// line, to be read at any window size and copied.

#include <QString>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The status bar's readout in lines: its parts are set apart by runs of two or more blanks.
QStringList readoutLines(const QString& statusText);

class ReadoutPanel : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutPanel(QWidget* owner);
    void showReadout(const QString& statusText);
    QString shownText() const; // the lines as shown
    void retranslate();
    QPlainTextEdit* Text = nullptr;
    QPushButton* CopyBtn = nullptr;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
};
