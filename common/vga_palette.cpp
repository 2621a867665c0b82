// The VGA BIOS default 256-colour palette, which every graphics mode set loads.
// Several parts keep some of its entries, so its values show in their pictures.
#include <array>
#include <cstdint>

#include "common/machine.hpp"

namespace vrk {
namespace {

// Entries 32..247: nine rings of 24 hues. Each ring walks blue -> magenta ->
// red -> yellow -> green -> cyan -> back towards blue between the levels of
// one row of this table: three saturations over 0..63, then over 0..28 and 0..16.
constexpr std::array<std::array<uint8_t, 5>, 9> kRingLevels = {{
    {0, 16, 31, 47, 63},
    {31, 39, 47, 55, 63},
    {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

std::array<uint8_t, 768> build_palette() {
  std::array<uint8_t, 768> dac{};
  auto set = [&dac](int entry, int red, int green, int blue) {
    dac[static_cast<size_t>(entry * 3)] = static_cast<uint8_t>(red);
    dac[static_cast<size_t>(entry * 3 + 1)] = static_cast<uint8_t>(green);
    dac[static_cast<size_t>(entry * 3 + 2)] = static_cast<uint8_t>(blue);
  };
  // The 16 standard colours: bit 0 blue, bit 1 green, bit 2 red at level 42,
  // bit 3 adds 21 to every component; colour 6 is brown (42, 21, 0).
  for (int colour = 0; colour < 16; ++colour) {
    int bright = (colour & 8) ? 21 : 0;
    int red = ((colour & 4) ? 42 : 0) + bright;
    int green = ((colour & 2) ? 42 : 0) + bright;
    int blue = ((colour & 1) ? 42 : 0) + bright;
    if (colour == 6) green = 21;
    set(colour, red, green, blue);
  }
  constexpr std::array<uint8_t, 16> kGreys = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) set(16 + i, kGreys[i], kGreys[i], kGreys[i]);

  int entry = 32;
  for (const auto& levels : kRingLevels) {
    const int lo = levels[0];
    const int hi = levels[4];
    // One ring: six sides of four steps each; `up` holds the three levels between lo and hi.
    const int up[3] = {levels[1], levels[2], levels[3]};
    set(entry++, lo, lo, hi);                                  // blue
    for (int k = 0; k < 3; ++k) set(entry++, up[k], lo, hi);   // towards magenta
    set(entry++, hi, lo, hi);                                  // magenta
    for (int k = 2; k >= 0; --k) set(entry++, hi, lo, up[k]);  // towards red
    set(entry++, hi, lo, lo);                                  // red
    for (int k = 0; k < 3; ++k) set(entry++, hi, up[k], lo);   // towards yellow
    set(entry++, hi, hi, lo);                                  // yellow
    for (int k = 2; k >= 0; --k) set(entry++, up[k], hi, lo);  // towards green
    set(entry++, lo, hi, lo);                                  // green
    for (int k = 0; k < 3; ++k) set(entry++, lo, hi, up[k]);   // towards cyan
    set(entry++, lo, hi, hi);                                  // cyan
    for (int k = 2; k >= 0; --k) set(entry++, lo, up[k], hi);  // back towards blue
  }
  return dac;  // entries 248..255 stay black
}

}  // namespace

const std::array<uint8_t, 768>& default_vga_palette() {
  static const std::array<uint8_t, 768> palette = build_palette();
  return palette;
}

}  // namespace vrk
