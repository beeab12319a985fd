#pragma once
// Controls, timers and items of the window are made with the object names that the handlers,
// the language files and the tests know them by.

#include <QString>

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
