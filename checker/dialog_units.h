#pragma once
// The checker's dialogs are laid out in dialog units of an 8-point sans-serif
// font: a horizontal unit is a quarter of its average character width, a
// vertical one an eighth of its height.
#include <QRect>

inline QRect DialogUnits(int x, int y, int w, int h) {
    auto px = [](int du) { return du * 3 / 2; };
    auto py = [](int du) { return du * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}
