#pragma once
// One derived quantity at a time: a point of the views shows its magnitude, or one quantity
// derived from it (a component, the exposure quotient, the difference from a second field).
// A feature that shows one takes the slot; the one that had it gives way first, back to the
// magnitude's scale.

#include <QString>

#include <optional>
#include <string>

struct FieldPoint;

class DerivedQuantity {
public:
    virtual ~DerivedQuantity() = default;
    // Another quantity takes the views: back to the magnitude, releasing the slot.
    virtual void giveWay() = 0;
    // The column name of the value in CSV exports ("|Ex|", "Q (% of reference level)").
    virtual std::string valueName() const = 0;
    // The readout in the quantity's own terms in place of the point's value (null: of the
    // slice), or none to keep the usual readout.
    virtual std::optional<QString> readoutOf(const FieldPoint*) { return std::nullopt; }
};

class ShownQuantity {
public:
    // `q` becomes the shown quantity; the one shown before gives way first.
    void take(DerivedQuantity& q);
    // `q` is no longer shown (nothing happens when it was not).
    void release(const DerivedQuantity& q);
    DerivedQuantity* shown() const { return m_shown; }
    bool shows(const DerivedQuantity& q) const { return m_shown == &q; }

private:
    DerivedQuantity* m_shown = nullptr;
};
