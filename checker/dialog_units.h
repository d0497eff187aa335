#pragma once
// The checker's dialogs are laid out in dialog units, which follow the
// dialog's font as on the system they were designed for: a horizontal unit is
// a quarter of the font's average character width, a vertical one an eighth of
// its height. Whatever font the desktop gives, the layout keeps its proportions.
#include <QFont>
#include <QFontMetrics>
#include <QRect>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        QFontMetrics fm(font);
        baseX_ = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
        baseY_ = fm.height();
        if (baseX_ < 1) baseX_ = 1;
        if (baseY_ < 1) baseY_ = 1;
    }
    int X(int du) const { return du * baseX_ / 4; }
    int Y(int du) const { return du * baseY_ / 8; }
    QRect operator()(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }

private:
    int baseX_ = 6, baseY_ = 13;
};
