#pragma once
// The program's version, shown as the splash's build label.
namespace kvx {
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;
}  // namespace kvx
