/*
 * Keeps at most one derived quantity shown: take() makes the old one give way before storing the
 * new, and release() ignores others.
 */
#include "shownquantity.h"

void ShownQuantity::take(DerivedQuantity& q) {
    if (m_shown && m_shown != &q) {
        DerivedQuantity* before = m_shown;
        before->giveWay();
        if (m_shown == before)
            m_shown = nullptr; // it gave way without saying so
    }
    m_shown = &q;
}

void ShownQuantity::release(const DerivedQuantity& q) {
    if (m_shown == &q)
        m_shown = nullptr;
}
