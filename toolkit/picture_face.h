#pragma once
// A command button wearing the frame's background picture as its face, as the
// frame's toolbars wear it. The application's style paints a button's face
// from its brush's colour alone, and a brush holding a picture has the colour
// black: such a button came out solid black with a black caption. Here the
// picture itself is the face, under a raised edge (sunken while pressed), and
// the caption is black or white, whichever stands out from the picture.
// Check boxes, radio buttons, tool buttons and labels on the picture take the
// same caption; a check box or radio button shows the picture behind it.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace kvx {

// Nothing changes for a null picture.
void WearPicture(QWidget* control, const QPixmap& picture);

// `wanted` as the caption of `control`: kept where it reads on the picture the
// control wears (4.5:1, or 3:1 in large or bold type), else made lighter or darker
// only as far as it must to read there; kept as it is on a control that wears
// no picture.
QColor ReadableCaption(const QWidget& control, const QColor& wanted);

// The colour the picture shows as a whole (its pixels averaged).
QColor AverageColour(const QPixmap& picture);

}  // namespace kvx
