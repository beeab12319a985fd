#pragma once
// Driving the setup dialog in the calculation tests: real keys and clicks, and work done inside
// its modal loop.

#include <QAbstractButton>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `fn` once `d` is shown: inside its modal loop.
inline void whenShown(QWidget* d, std::function<void()> fn) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, d, fn] {
        if (!d->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        fn();
    });
    poll->start(20);
}

// Replaces a box's text as a user types it.
inline void retype(QLineEdit* ed, const QString& keys) {
    ed->setFocus();
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    QTest::keyClicks(ed, keys);
}

// A click on the button's indicator (its middle may lie beyond its text).
inline void clickRadio(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() / 2));
}
