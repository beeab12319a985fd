#pragma once
// A quantity the window itself still shows, until its feature has a class of its own.

#include "shownquantity.h"

#include <functional>

class WindowQuantity : public DerivedQuantity {
public:
    std::function<void()> onGiveWay;
    std::function<std::string()> name;
    void giveWay() override { onGiveWay(); }
    std::string valueName() const override { return name(); }
};
