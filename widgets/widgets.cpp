/*
 * Composes small controls from stock Qt widgets and keeps their state in plain ints beside the
 * buttons. An arrow press runs through `click`, which asks the `changingEx` handlers before it
 * moves the position; `setRange` and `setPosition` move it without a signal. In the radio group a
 * user's click and `setItemIndex` both store the index first and then emit `clicked`, so a handler
 * already reads the new one.
 */
#include "widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TTrackBar2::TTrackBar2(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::TicksBelow);
    // Page keys move one step, not QSlider's default of ten.
    setPageStep(1);
}

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_down->setArrowType(Qt::LeftArrow);
    m_up->setArrowType(Qt::RightArrow);
    m_down->setObjectName("down");
    m_up->setObjectName("up");
    lay->addWidget(m_down);
    lay->addWidget(m_up);
    connect(m_up, &QToolButton::clicked, this, [this] { click(Direction::Up); });
    connect(m_down, &QToolButton::clicked, this, [this] { click(Direction::Down); });
}

void TUpDown::setRange(int min, int max) {
    m_min = min;
    // Keeps `std::clamp` valid, which needs min <= max: a range of 5 to 2 becomes 5 to 5.
    m_max = std::max(min, max);
    m_pos = std::clamp(m_pos, m_min, m_max);
}

void TUpDown::setPosition(int pos) {
    m_pos = std::clamp(pos, m_min, m_max);
}

void TUpDown::click(Direction d) {
    if (!isEnabled())
        return;
    const int next = std::clamp(m_pos + (d == Direction::Up ? 1 : -1), m_min, m_max);
    bool allow = true;
    // Handlers must be connected directly, as `allow` is a local read right after the emit. At a
    // limit `next` equals `m_pos`, and the signal still goes out.
    emit changingEx(&allow, next, d);
    if (allow)
        m_pos = next;
}

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)) {
    auto* lay = new QGridLayout(this);
    lay->setContentsMargins(4, 0, 2, 0);
    lay->setHorizontalSpacing(4);
    lay->setVerticalSpacing(0);
    columns = std::max(columns, 1);
    // Rounds up, and items fill column by column: 5 items in 2 columns give 3 rows, so item 3
    // starts the second column.
    const int rows = int((items.size() + columns - 1) / columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(title + "_" + QString::number(i));
        m_group->addButton(b, i);
        lay->addWidget(b, i % rows, i / rows);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == m_index)
            return;
        m_index = id;
        emit clicked();
    });
}

void TRadioGroup::setItemIndex(int index) {
    if (index == m_index || index < -1 || index >= count())
        return;
    m_index = index;
    // `setChecked` does not raise `idClicked`, so `clicked` is emitted once, below.
    if (index >= 0)
        m_group->button(index)->setChecked(true);
    emit clicked();
}

void TRadioGroup::setNoneShown(bool none) {
    if (!none) {
        if (m_index >= 0)
            m_group->button(m_index)->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: unchecking needs it non-exclusive a moment.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}

int TRadioGroup::count() const {
    return int(m_group->buttons().size());
}

QAbstractButton* TRadioGroup::button(int index) const {
    return m_group->button(index);
}
