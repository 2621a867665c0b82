/*
 * Turns the emulated screen into 0xRRGGBB pictures, places and scales them for a window or a
 * capture, writes PNG files, and computes CRC figures for the trace. render_screen converts the
 * picture memory of the current mode through the DAC palette. window_picture_area chooses where
 * the picture goes, and scale_nearest or scale_area_average resize it. write_png packs rows with
 * zlib_stream and seals each chunk with crc32_of. ShownScreen keeps a copy of the mode, the
 * scan-line register, the picture memory and the palette from the last remember call, and
 * differs_from compares a screen against that copy.
 */
#include "host/present.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/zlib_services.hpp"

namespace vrk {

namespace {

// A whole multiple of the picture is used when it keeps at least this share of
// the width of the window's 4:3 area; below it the picture fills the area.
constexpr double kWholeMultipleMinimumShare = 0.85;

// Reads each 16-bit cell as follows: the low byte is the character, bits 8..11 are the ink entry
// and bits 12..14 are the paper entry, while bit 15 is not used. For example, 0x1F41 draws glyph
// 0x41 in entry 15 on entry 1. Each glyph is 16 one-byte rows, and the result is 640x400.
void render_text(const Screen& screen, RgbImage& image) {
  image.width = kTextColumns * 8;
  image.height = kTextRows * 16;
  image.pixels.assign(static_cast<size_t>(image.width * image.height), 0);
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const uint16_t cell = screen.text_cells[row * kTextColumns + column];
      const uint8_t* glyph = screen.glyphs_8x16 + (cell & 0xFF) * 16;
      const uint32_t ink = dac_rgb(screen.dac, (cell >> 8) & 0x0F);
      const uint32_t paper = dac_rgb(screen.dac, (cell >> 12) & 0x07);
      for (int y = 0; y < 16; ++y) {
        uint32_t* out = &image.pixels[static_cast<size_t>((row * 16 + y) * image.width + column * 8)];
        // Bit 7 of a glyph row is the leftmost pixel.
        for (int x = 0; x < 8; ++x) out[x] = ((glyph[y] >> (7 - x)) & 1) ? ink : paper;
      }
    }
  }
}

}  // namespace

void render_screen(const Screen& screen, RgbImage& image) {
  if (screen.mode == ScreenMode::graphics_320x200) {
    image.width = 320;
    image.height = 200;
    image.pixels.resize(320 * 200);
    uint32_t colours[256];
    // All 256 colours are converted once per picture rather than once per pixel.
    for (int i = 0; i < 256; ++i) colours[i] = dac_rgb(screen.dac, i);
    // With the maximum scan line at 3 each row takes four scan lines instead of
    // two, so only rows 0..99 fit on the screen, each twice as tall.
    const bool tall_rows = screen.max_scan_line == 3;
    for (int y = 0; y < 200; ++y) {
      // With tall rows, image rows 10 and 11 both show frame-buffer row 5.
      const uint8_t* source = screen.frame_buffer + (tall_rows ? y / 2 : y) * 320;
      uint32_t* out = &image.pixels[static_cast<size_t>(y * 320)];
      for (int x = 0; x < 320; ++x) out[x] = colours[source[x]];
    }
  } else if (screen.mode == ScreenMode::graphics_640x480) {
    image.width = 640;
    image.height = 480;
    image.pixels.resize(640 * 480);
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = dac_rgb(screen.dac, i);
    // Only the low 4 bits of each pixel byte pick one of the 16 palette entries.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = colours[screen.pixels_640x480[i] & 15];
  } else {
    // Any mode other than the two graphics modes is drawn as text.
    render_text(screen, image);
  }
}

// For example, in a 1920x1080 window the 4:3 area is 1440x1080. A 640-wide picture gets multiple
// min(1440/640, 1080/480) = 2, and 1280 >= 0.85*1440 = 1224, so it takes 1280x960 at (320, 60). A
// 320-wide picture has multiple 0, so it fills 1440x1080 at (240, 0).
WindowArea window_picture_area(int window_width, int window_height, int picture_width) {
  int width = std::min(window_width, window_height * 4 / 3);
  int height = width * 3 / 4;
  // 1600/320 is 5 and 1200/200 is 6, so each 320x200 pixel becomes a whole 5x6 block per step.
  const int step_width = picture_width == 320 ? 1600 : 640;
  const int step_height = picture_width == 320 ? 1200 : 480;
  const int multiple = std::min(width / step_width, height / step_height);
  if (multiple >= 1 && multiple * step_width >= kWholeMultipleMinimumShare * width) {
    width = multiple * step_width;
    height = multiple * step_height;
  }
  // Integer halving sends an odd leftover pixel to the right or bottom edge.
  return WindowArea{(window_width - width) / 2, (window_height - height) / 2, width, height};
}

void scale_nearest(const RgbImage& source, int width, int height, RgbImage& scaled) {
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(static_cast<size_t>(width * height));
  // Each output row repeats a source row; rows that repeat the same source row
  // as the row above are copied whole (a video frame is scaled every retrace).
  std::vector<int> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    columns[static_cast<size_t>(x)] = static_cast<int>(static_cast<long long>(x) * source.width / width);
  int previous = -1;
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<long long>(y) * source.height / height);
    uint32_t* out = &scaled.pixels[static_cast<size_t>(y * width)];
    // When enlarging, consecutive output rows map to the same source row. For 200 to 1200 rows,
    // five of every six rows are copied from the row above. previous starts at -1, so row 0 is
    // always computed.
    if (sy == previous) {
      std::memcpy(out, out - width, static_cast<size_t>(width) * sizeof(uint32_t));
      continue;
    }
    const uint32_t* row = &source.pixels[static_cast<size_t>(sy * source.width)];
    for (int x = 0; x < width; ++x) out[x] = row[columns[static_cast<size_t>(x)]];
    previous = sy;
  }
}

namespace {

// One output pixel's share of the source along one axis: the source pixels it
// covers and, for each, the length of the overlap. Lengths are counted in units
// of 1/(source size * output size) of the axis, so they are whole numbers: the
// output pixel i spans [i*source, (i+1)*source) and source pixel j spans
// [j*output, (j+1)*output); the weights of one output pixel add up to `source`.
struct AxisSpan {
  // The first source pixel the output pixel overlaps.
  int first = 0;
  // The overlap length with each source pixel in turn, starting at first.
  std::vector<int> weights;
};

// For example, with source 3 and output 2, output pixel 0 spans [0,3) and gets first 0 with
// weights {2,1}. Output pixel 1 spans [3,6) and gets first 1 with weights {1,2}. Each set of
// weights sums to 3.
std::vector<AxisSpan> axis_spans(int source, int output) {
  std::vector<AxisSpan> spans(static_cast<size_t>(output));
  for (int i = 0; i < output; ++i) {
    const long long begin = static_cast<long long>(i) * source;
    const long long end = begin + source;
    AxisSpan& span = spans[static_cast<size_t>(i)];
    span.first = static_cast<int>(begin / output);
    // The loop stops at the first source pixel that starts at or after the output pixel's end.
    for (long long j = span.first; j * output < end; ++j) {
      const long long overlap = std::min(end, (j + 1) * output) - std::max(begin, j * output);
      span.weights.push_back(static_cast<int>(overlap));
    }
  }
  return spans;
}

}  // namespace

void scale_area_average(const RgbImage& source, int width, int height, RgbImage& scaled) {
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  // A source with no pixels leaves the output all 0 (black).
  if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0) return;
  const std::vector<AxisSpan> columns = axis_spans(source.width, width);
  const std::vector<AxisSpan> rows = axis_spans(source.height, height);
  // Total weight of one output pixel; a 640x480 source keeps it below 2^19 and
  // the weighted sums of 8-bit components below 2^27.
  const long long total = static_cast<long long>(source.width) * source.height;
  std::vector<long long> row_sums(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(row_sums.begin(), row_sums.end(), 0);
    const AxisSpan& row_span = rows[static_cast<size_t>(y)];
    // For each source row the output row overlaps, every column is first weighted horizontally,
    // then scaled by the row's weight and added into row_sums, three components per column.
    for (size_t k = 0; k < row_span.weights.size(); ++k) {
      const long long row_weight = row_span.weights[k];
      const uint32_t* line = &source.pixels[static_cast<size_t>(row_span.first + static_cast<int>(k)) * source.width];
      for (int x = 0; x < width; ++x) {
        const AxisSpan& column_span = columns[static_cast<size_t>(x)];
        long long red = 0, green = 0, blue = 0;
        for (size_t m = 0; m < column_span.weights.size(); ++m) {
          const uint32_t p = line[column_span.first + static_cast<int>(m)];
          const long long w = column_span.weights[m];
          red += w * ((p >> 16) & 0xFF);
          green += w * ((p >> 8) & 0xFF);
          blue += w * (p & 0xFF);
        }
        long long* sums = &row_sums[static_cast<size_t>(x) * 3];
        sums[0] += row_weight * red;
        sums[1] += row_weight * green;
        sums[2] += row_weight * blue;
      }
    }
    uint32_t* out = &scaled.pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      const long long* sums = &row_sums[static_cast<size_t>(x) * 3];
      // Adding half the total before dividing rounds to the nearest value; for example, a sum of 7
      // with a total of 2 gives 4.
      const auto mean = [total](long long sum) { return static_cast<uint32_t>((sum + total / 2) / total); };
      out[x] = (mean(sums[0]) << 16) | (mean(sums[1]) << 8) | mean(sums[2]);
    }
  }
}

namespace {

// Writes most significant byte first, which is the order PNG uses for its integers.
void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Writes a chunk as length, type, data and CRC. The CRC covers the type and data but not the
// length, which is why start marks the type.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc32_of(out.data() + start, out.size() - start));
}

}  // namespace

bool write_png(const std::string& path, const RgbImage& image) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(image.height * (image.width * 3 + 1)));
  for (int y = 0; y < image.height; ++y) {
    // Each row is a filter byte of 0 followed by R, G, B per pixel, so a 320x200 picture gives
    // 200*961 bytes.
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.pixels[static_cast<size_t>(y * image.width + x)];
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  std::vector<uint8_t> packed;
  // This returns before the file is opened, so a packing failure creates no file.
  if (!zlib_stream(raw, packed)) return false;

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_u32(header, static_cast<uint32_t>(image.width));
  put_u32(header, static_cast<uint32_t>(image.height));
  // The bytes are bit depth 8, colour type 2 (truecolour), then compression, filter and interlace
  // all 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits per channel, RGB
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", packed);
  put_chunk(file, "IEND", {});

  // The unique_ptr closes the file on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!out) return false;
  // Succeeds only when every byte was written.
  return std::fwrite(file.data(), 1, file.size(), out.get()) == file.size();
}

namespace {

// The emulated picture memory of the screen's mode.
std::pair<const uint8_t*, size_t> picture_memory(const Screen& screen) {
  if (screen.mode == ScreenMode::graphics_320x200) return {screen.frame_buffer, kFrameBufferShown};
  if (screen.mode == ScreenMode::graphics_640x480) return {screen.pixels_640x480, kVgaWidth * kVgaHeight};
  // For text, the cells are compared as raw bytes in memory order.
  return {reinterpret_cast<const uint8_t*>(screen.text_cells), kTextColumns * kTextRows * sizeof(uint16_t)};
}

}  // namespace

bool ShownScreen::differs_from(const Screen& screen) const {
  const auto [memory, size] = picture_memory(screen);
  // Before the first remember call, mode_ is empty, so any screen differs. The size test comes
  // before the memcmp, so memory_ is read only when it holds as many bytes as the screen's memory.
  return mode_ != screen.mode || max_scan_line_ != screen.max_scan_line || memory_.size() != size ||
         std::memcmp(memory_.data(), memory, size) != 0 || std::memcmp(dac_.data(), screen.dac, dac_.size()) != 0;
}

void ShownScreen::remember(const Screen& screen) {
  const auto [memory, size] = picture_memory(screen);
  mode_ = screen.mode;
  max_scan_line_ = screen.max_scan_line;
  // After this call, differs_from returns false for the same screen until its memory, mode,
  // scan-line register or palette change.
  memory_.assign(memory, memory + size);
  std::memcpy(dac_.data(), screen.dac, dac_.size());
}

uint32_t picture_crc(const Screen& screen) {
  if (screen.mode == ScreenMode::graphics_320x200) return crc32_of(screen.frame_buffer, 64000);
  if (screen.mode == ScreenMode::graphics_640x480) return crc32_of(screen.pixels_640x480, 640 * 480);
  // The cells are written low byte first, so the CRC does not depend on the machine's byte order.
  uint8_t cells[kTextColumns * kTextRows * 2];
  for (int i = 0; i < kTextColumns * kTextRows; ++i) {
    cells[i * 2] = static_cast<uint8_t>(screen.text_cells[i] & 0xFF);
    cells[i * 2 + 1] = static_cast<uint8_t>(screen.text_cells[i] >> 8);
  }
  return crc32_of(cells, sizeof cells);
}

// The DAC is 256 entries of 3 bytes each.
uint32_t palette_crc(const Screen& screen) { return crc32_of(screen.dac, 768); }

}  // namespace vrk
