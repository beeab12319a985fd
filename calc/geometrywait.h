#pragma once
// Reading a deck's wires without holding the window: nec2c segments the deck on a thread of its
// own while the event loop runs; a progress line with Cancel shows when it takes a while.

#include "antennageometry.h"

#include <string>

class QWidget;

// deckGeometry on a thread of its own. After `showAfterMs` a progress dialog over `parent`
// ("Reading the wires of DECK") offers Cancel, which ends nec2c. False with a message (a cancel
// says so).
bool deckGeometryWaiting(QWidget* parent, const std::string& deck, AntennaGeometry& out,
                         std::string& error, const std::string& nec2c = "nec2c",
                         int showAfterMs = 300);
