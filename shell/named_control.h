#pragma once
// Controls are found by their design names (tests, themes, the resizer), so
// every one is made with its name.
#include <QString>
#include <QWidget>

namespace kvx {

template <class T>
T* NamedControl(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new T(caption, parent);
    c->setObjectName(name);
    return c;
}

}  // namespace kvx
