#pragma once
// Small stand-ins for services other parts of the program will provide, kept in
// one place so each is swapped for the real one as it arrives: the INI read and
// the gradient painter.
#include <cstdint>
#include <string>

class QWidget;

namespace kvx {

// GetPrivateProfileString: the value of key in [section] of an INI file, or
// fallback; section and key names ignore case.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback);

// Paints widget's background as a top-to-bottom blend of two colours
// (0x00BBGGRR), kept through resizes.
void PaintGradient(QWidget* widget, int64_t first, int64_t second);
// A plain background colour, dropping any gradient.
void PaintPlain(QWidget* widget, int64_t colour);

}  // namespace kvx
