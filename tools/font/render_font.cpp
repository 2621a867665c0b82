// Renders the 16x16 lettering once from DejaVu Sans Bold into the readable
// glyph source data/font/fonts16a.txt. The build never runs this: it compiles
// the committed source (which a person may touch up by hand) with make_font.
//
// Letters, digits and punctuation are rendered by FreeType at 15 pixels with
// light hinting, so that stems and the baseline snap to whole pixels: capitals
// stand on rows 2..12 (0-based), descenders reach rows 13..15. Each glyph's ink
// is centred in its 16 columns. Decorative symbols are rendered large and
// box-filtered down into a 14x14 square centred in the cell; those that only
// the regular face has are emboldened first.
//
// Usage: render_font [DejaVuSans-Bold.ttf [DejaVuSans.ttf]] > data/font/fonts16a.txt
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/charset.hpp"

namespace {

using vrk::tools::to_utf8;

constexpr int kCell = 16;
constexpr int kLetterPixels = 14;
constexpr int kBaselineRow = 12;  // first row below the baseline
constexpr int kSymbolBox = 14;
constexpr int kSymbolOversample = 16;

using Glyph = std::array<std::array<int, kCell>, kCell>;  // [row][column], levels 0..15

int level_of(double coverage) {  // coverage 0..1
  return std::clamp(static_cast<int>(std::lround(coverage * 15.0)), 0, 15);
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "render_font: %s\n", message.c_str());
  std::exit(1);
}

FT_Face face_with(FT_Face first, FT_Face second, char32_t c) {
  if (FT_Get_Char_Index(first, c)) return first;
  if (second && FT_Get_Char_Index(second, c)) return second;
  fail("no glyph for U+" + std::to_string(static_cast<unsigned>(c)));
  return nullptr;
}

// Renders a letter narrowed horizontally by `squeeze` (1 = as designed).
Glyph render_letter(FT_Face face, char32_t c, double squeeze = 1.0) {
  FT_Set_Pixel_Sizes(face, 0, kLetterPixels);
  FT_Matrix matrix{static_cast<FT_Fixed>(std::lround(squeeze * 65536.0)), 0, 0, 0x10000};
  FT_Set_Transform(face, &matrix, nullptr);
  if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) fail("cannot render a letter");
  FT_Set_Transform(face, nullptr, nullptr);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
  // Ink columns, to centre what shows rather than the advance box.
  int first = width, last = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (bitmap.buffer[y * bitmap.pitch + x]) first = std::min(first, x), last = std::max(last, x);
  Glyph glyph{};
  if (last < 0) return glyph;
  const int ink = last - first + 1;
  // Wide letters (M, W, m, w, %, @) are narrowed until they leave a free column.
  if (ink > kCell - 1) return render_letter(face, c, squeeze * (kCell - 1.5) / ink);
  const int left = (kCell - ink) / 2 - first;
  const int top = kBaselineRow - face->glyph->bitmap_top;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int row = top + y, column = left + x;
      const int value = bitmap.buffer[y * bitmap.pitch + x];
      if (!value) continue;
      if (row < 0 || row >= kCell || column < 0 || column >= kCell) fail("letter outside the cell: " + to_utf8(c));
      glyph[row][column] = level_of(value / 255.0);
    }
  return glyph;
}

// Symbols that DejaVu draws in thin lines, too faint once shrunk to 14 pixels.
bool thin_symbol(char32_t c) { return c == U'\u263E' || c == U'\u2600' || c == U'\u2620' || c == U'\u2602'; }

// Renders a symbol; `embolden` thickens the strokes of a symbol drawn in thin
// lines (or taken from the regular face) to match the weight of the lettering.
Glyph render_symbol(FT_Face face, char32_t c, bool embolden) {
  FT_Set_Pixel_Sizes(face, 0, kCell * kSymbolOversample);
  if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) fail("cannot load a symbol");
  if (embolden) FT_Outline_Embolden(&face->glyph->outline, kCell * kSymbolOversample * 64 / 14);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) fail("cannot render a symbol");
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
  int x0 = width, x1 = -1, y0 = height, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (bitmap.buffer[y * bitmap.pitch + x] > 8)
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  if (x1 < 0) fail("empty symbol");
  const double span = std::max(x1 - x0 + 1, y1 - y0 + 1);
  const double scale = kSymbolBox / span;  // cell pixels per rendered pixel
  const double offset_x = (kCell - (x1 - x0 + 1) * scale) / 2.0, offset_y = (kCell - (y1 - y0 + 1) * scale) / 2.0;
  // Each cell pixel takes the mean of an 8x8 grid of samples over its area.
  constexpr int kSamples = 8;
  auto coverage_at = [&](double x, double y) {
    const int bx = static_cast<int>(std::floor(x)), by = static_cast<int>(std::floor(y));
    if (bx < 0 || by < 0 || bx >= width || by >= height) return 0.0;
    return bitmap.buffer[by * bitmap.pitch + bx] / 255.0;
  };
  Glyph glyph{};
  for (int row = 0; row < kCell; ++row)
    for (int column = 0; column < kCell; ++column) {
      double sum = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double cx = column + (sx + 0.5) / kSamples, cy = row + (sy + 0.5) / kSamples;
          sum += coverage_at(x0 + (cx - offset_x) / scale, y0 + (cy - offset_y) / scale);
        }
      glyph[row][column] = level_of(sum / (kSamples * kSamples));
    }
  return glyph;
}

void print_glyph(int code, const std::string& name, const Glyph& glyph) {
  std::printf("\nglyph %d %s\n", code, name.c_str());
  for (const auto& row : glyph) {
    for (int level : row) std::putchar(level == 0 ? '.' : "0123456789ABCDEF"[level]);
    std::putchar('\n');
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* bold_path = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  const char* plain_path = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  FT_Library library;
  FT_Face bold, plain;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, bold_path, 0, &bold) ||
      FT_New_Face(library, plain_path, 0, &plain))
    fail("cannot open the typefaces");

  std::printf(
      "# The 16x16 font fonts16a.fnt: 256 glyphs, one block each, \"glyph CODE NAME\"\n"
      "# then 16 rows of 16 pixels. A pixel is a level: '.' for 0, 1..9 and A..F for\n"
      "# 1..15. Codes not listed are blank. Rendered from DejaVu Sans Bold (symbols\n"
      "# it lacks from DejaVu Sans) by tools/font/render_font; see LICENSE-DejaVu.txt.\n"
      "# Touch-ups by hand are welcome: the build compiles this file as it stands.\n");
  print_glyph(0, "blank", Glyph{});
  for (const vrk::tools::FontCharacter& entry : vrk::tools::font_characters()) {
    if (!entry.name) {
      print_glyph(entry.code, to_utf8(entry.character),
                  render_letter(face_with(bold, nullptr, entry.character), entry.character));
    } else {
      const FT_Face face = face_with(bold, plain, entry.character);
      print_glyph(entry.code, to_utf8(entry.character) + " " + entry.name,
                  render_symbol(face, entry.character, face == plain || thin_symbol(entry.character)));
    }
  }
  return 0;
}
