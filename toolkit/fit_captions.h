#pragma once
// Captions laid out in twips for one desktop font are cut by a wider one.
// GrowToCaptions widens each label and check box whose caption does not fit,
// moves what stands to its right on the same row along, and widens the frames
// that hold it, up to the form itself.
class QWidget;

namespace kvx {

void GrowToCaptions(QWidget* form);
// The width a label or check box needs to show its caption whole; 0 for any
// other control (and for a label that wraps its text).
int CaptionWidth(const QWidget* w);

}  // namespace kvx
