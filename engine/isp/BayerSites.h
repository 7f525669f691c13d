// Bayer phases and site kinds of the demosaic: the colour of a raw sample depends only on the
// parities of its row and column, resolved once per call into a four-entry site table.
#pragma once
#include <cstdint>

enum class SiteKind : uint8_t {
  Red,        // R sample: axial neighbours G, diagonal neighbours B
  GreenRed,   // G on a row holding R: R left and right, B above and below
  GreenBlue,  // G on a row holding B: B left and right, R above and below
  Blue,       // B sample: axial neighbours G, diagonal neighbours R
};

struct SiteTable {
  SiteKind kind[4];  // indexed by (row & 1) * 2 + (column & 1)
  SiteKind At(int row, int column) const { return kind[(row & 1) * 2 + (column & 1)]; }
};

// False for a phase outside 0..3 (compared unsigned): no site table exists for it.
inline bool MakeSiteTable(int32_t phase, SiteTable& table) {
  static const SiteTable kTables[4] = {
      {{SiteKind::Red, SiteKind::GreenRed, SiteKind::GreenBlue, SiteKind::Blue}},
      {{SiteKind::GreenRed, SiteKind::Red, SiteKind::Blue, SiteKind::GreenBlue}},
      {{SiteKind::Blue, SiteKind::GreenBlue, SiteKind::GreenRed, SiteKind::Red}},
      {{SiteKind::GreenBlue, SiteKind::Blue, SiteKind::Red, SiteKind::GreenRed}},
  };
  if (static_cast<uint32_t>(phase) > 3u) return false;
  table = kTables[phase];
  return true;
}

inline uint8_t ClampToByte(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
