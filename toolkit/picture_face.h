#pragma once
// A command button wearing the frame's background picture as its face, as the
// frame's toolbars wear it. The application's style paints a button's face
// from its brush's colour alone, and a brush holding a picture has the colour
// black: such a button came out solid black with a black caption. Here the
// picture itself is the face, under a raised edge (sunken while pressed), and
// the caption is black or white, whichever stands out from the picture.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace kvx {

// Nothing changes for a null picture.
void WearPicture(QAbstractButton* button, const QPixmap& picture);

// `wanted` as the caption of `button`: kept where it reads on the picture the
// button wears (3:1), else made lighter or darker only as far as it must to
// read there; kept as it is on a button that wears no picture.
QColor ReadableCaption(const QAbstractButton& button, const QColor& wanted);

// The colour the picture shows as a whole (its pixels averaged).
QColor AverageColour(const QPixmap& picture);

}  // namespace kvx
