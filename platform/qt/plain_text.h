#pragma once
// Text from outside the program (server replies, file and folder names,
// paths, comments read from season files, pasted text, settings values) is
// shown as it is. Qt lays out anything that looks like markup as rich text on
// its own, and rich text reads whatever file an image in it names, devices
// and pipes included; every label, tip and box that shows such text goes
// through these.
#include <QString>

class QLabel;
class QWidget;

namespace kvx {

// Makes the label show every text it is given literally, now and later.
QLabel* PlainLabel(QLabel* label);

// The tip text that Qt shows literally, whatever it holds; empty stays empty
// (no tip).
QString PlainToolTip(const QString& text);
void SetPlainToolTip(QWidget* widget, const QString& text);

}  // namespace kvx
