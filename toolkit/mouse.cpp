#include "toolkit/mouse.h"

#include <QCursor>
#include <QGuiApplication>

namespace kvx {

namespace {

Qt::CursorShape ShapeFor(int16_t pointer) {
    switch (pointer) {
        case 2: return Qt::CrossCursor;
        case 3: return Qt::IBeamCursor;
        case 5: case 15: return Qt::SizeAllCursor;
        case 6: return Qt::SizeBDiagCursor;
        case 7: return Qt::SizeVerCursor;
        case 8: return Qt::SizeFDiagCursor;
        case 9: return Qt::SizeHorCursor;
        case 10: return Qt::UpArrowCursor;
        case 11: return Qt::WaitCursor;
        case 12: return Qt::ForbiddenCursor;
        case 13: return Qt::BusyCursor;
        case 14: return Qt::WhatsThisCursor;
        default: return Qt::ArrowCursor;  // 0 default, 1 arrow, 4 icon, 99 custom
    }
}

}  // namespace

void CMouse::SetPointer(int32_t Pointer) {
    const QCursor cursor(ShapeFor(static_cast<int16_t>(Pointer)));
    // The application's pointer stack does the keeping: the first call pushes,
    // later ones change the top, the end pops back to what was shown before.
    if (!saved_) {
        QGuiApplication::setOverrideCursor(cursor);
        saved_ = true;
    } else {
        QGuiApplication::changeOverrideCursor(cursor);
    }
}

CMouse::~CMouse() {
    if (saved_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace kvx
