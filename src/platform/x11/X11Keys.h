#pragma once

#include <QString>

#include <cstdint>

namespace wl::x11keys {

inline constexpr uint32_t kNumLock = 0xff7f;
inline constexpr uint32_t kAltL = 0xffe9;
inline constexpr uint32_t kSuperL = 0xffeb;

// X keysym of a canonical accelerator key name ("A", "7", "F5", "Space", "Comma" …), or 0.
// Letters map to their lower-case keysym, the one a key code carries at level 1.
uint32_t keysymFor(const QString &key);

} // namespace wl::x11keys
