#pragma once
// The checker's own pictures: the three status icons of the list and the
// program icon, drawn once at start.
#include <QIcon>
#include <QPixmap>

// '1' not found, '2' as preferred, '3' different; a null pixmap for anything else.
QPixmap StatusIcon(QChar status);
QIcon ProgramIcon();
