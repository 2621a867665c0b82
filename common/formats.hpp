// The shared data formats: the 16x16 font, text-page records, palette files and
// sprite files, with the readers that bring them into the programs' tables.
#pragma once

#include <cstdint>
#include <string>

#include "common/machine.hpp"
#include "common/numbers.hpp"

namespace vrk {

constexpr int kGlyphSlots = 64;  // slots of glyph_store and of a note page
constexpr int kLayoutRows = 10;
constexpr int kLayoutCells = 20;
constexpr int kGlyphSize = 16;

// glyph_store (slot, column, row): the glyphs of the last loaded text page.
using GlyphStore = IndexedArray3D<int16_t, 0, kGlyphSlots, 0, kGlyphSize, 0, kGlyphSize>;
// page_layout (row, cell): the grid of the last loaded text page.
using PageLayout = IndexedArray2D<int16_t, 0, kLayoutRows, 0, kLayoutCells>;
// work_buffer: the demo's 32001-element scratch picture, 320 elements a row.
using WorkBuffer = IndexedArray<int16_t, 0, 32000>;
// digit_glyphs: the note viewers' ten digit bitmaps, 256 pixels each.
using DigitGlyphs = IndexedArray<int16_t, 0, 2559>;
// sprite_image (column, row), created by each sprite scene with its own bounds.
using SpriteImage = DynamicArray2D<int16_t>;

// Reads text-page record `record` of mrvtext1.dat into page_layout and the
// glyphs it names from fonts16a.fnt into slots 1..L of glyph_store.
void load_text_page(Machine& pc, GlyphStore& glyph_store, PageLayout& page_layout, int record);

// Copies layout row `row` (1..10) as a 16-pixel band (0..2) into work_buffer rows 2..49.
void render_layout_row(const GlyphStore& glyph_store, const PageLayout& page_layout, WorkBuffer& work_buffer, int row,
                       int band);

// Reads the note viewers' digits: glyph 62 for 0, glyphs 53..61 for 1..9.
void load_digit_glyphs(Machine& pc, DigitGlyphs& digit_glyphs);

// Writes palette entries 0..255 from a 768-byte palette file.
void load_palette_file(Machine& pc, const std::string& name);

// Reads a sprite file (W, H, then W x H pixels) into sprite_image.
void load_sprite_file(Machine& pc, SpriteImage& sprite_image, const std::string& name);

}  // namespace vrk
