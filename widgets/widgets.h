#pragma once
// Small controls the main window and the dialogs need that Qt has no exact match for.

#include <QGroupBox>
#include <QSlider>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

// Track bar without a selection band: a horizontal slider with tick marks.
class TTrackBar2 : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar2(QWidget* parent = nullptr);
    int Tag = 0;
};

// Up-down buttons: a position within min .. max and a "changing" signal whose handler may
// refuse the change by clearing `allow`.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Up, Down };
    explicit TUpDown(QWidget* parent = nullptr);

    int Tag = 0;
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int position() const { return m_pos; }
    void setRange(int min, int max);
    void setPosition(int pos);
    // Presses one arrow, as a click would.
    void click(Direction d);

signals:
    void changingEx(bool* allow, int newValue, TUpDown::Direction direction);

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_min = 0, m_max = 100, m_pos = 0;
};

// A titled group of radio buttons with an item index. Setting the index in code emits
// clicked() only when it changes.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, int columns = 1,
                QWidget* parent = nullptr);
    int itemIndex() const { return m_index; }
    void setItemIndex(int index);
    // Shows no item checked while a choice the group does not make is in force, keeping
    // `itemIndex` for when it ends; false shows the chosen item again.
    void setNoneShown(bool none);
    int count() const;
    QAbstractButton* button(int index) const;

signals:
    void clicked();

private:
    QButtonGroup* m_group;
    int m_index = -1;
};
