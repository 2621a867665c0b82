// note_compiler: builds the note document vrknote.dat and its row colours
// tcolours.dat from the page sources in a folder, prints each section's
// figures, and draws pages as the reader shows them at rest.
//
//   note_compiler build SOURCES OUTPUT [--if-complete]
//   note_compiler figures SOURCES [SECTION]
//   note_compiler preview SOURCES SECTION PAGE OUT.png [--font FILE] [--scale N]
//   note_compiler sheet SOURCES OUT.png [--font FILE]
//
// SECTION 0 is the menu page. The font defaults to data/fonts16a.fnt beside
// this program.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "host/present.hpp"
#include "tools/note/note_document.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vrk::note_document;

// Printed by main whenever the command word, or the number of positional arguments, matches none
// of the four forms; the program then exits with status 2.
constexpr const char* kUsage =
    "usage: note_compiler build SOURCES OUTPUT [--if-complete]\n"
    "       note_compiler figures SOURCES [SECTION]\n"
    "       note_compiler preview SOURCES SECTION PAGE OUT.png [--font FILE] [--scale N]\n"
    "       note_compiler sheet SOURCES OUT.png [--font FILE]\n";

// Pages drawn on the contact sheet: (section, page), three to a row.
constexpr std::pair<int, int> kSheetPages[] = {{0, 1},  {1, 1}, {1, 6},   {2, 1}, {2, 33},  {3, 1},
                                               {3, 92}, {4, 1}, {4, 211}, {5, 1}, {5, 121}, {5, 248}};

bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // Written beside and renamed into place, so a reader never sees half a file.
  const fs::path temporary = path.string() + ".new";
  {
    // The stream lives in its own block, so it is closed and its buffered bytes handed to the file
    // before the rename moves the file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed write returns before any rename, so the file already at `path` stays as it was.
    if (!out) return false;
  }
  std::error_code error;
  // The error_code overload reports failure instead of throwing; on success the new file takes the
  // place of any earlier file of that name.
  fs::rename(temporary, path, error);
  return !error;
}

// Reads the folder, compiles every section, and writes vrknote.dat and tcolours.dat into `output`.
// Returns 0 on success and 1 when errors stop the write. With `if_complete`, an incomplete build
// prints its errors as warnings, removes both files and still returns 0.
int build(const std::string& folder, const std::string& output, bool if_complete) {
  std::vector<std::string> errors;
  std::vector<SourceFile> sources = read_source_folder(folder, reader_shape(), errors);
  CompiledDocument compiled;
  // compile_document counts only the messages it adds itself, so errors.empty() is needed too: a
  // message from reading the folder, such as two sources for one section, must also stop the
  // write.
  const bool compiled_ok = compile_document(sources, reader_shape(), compiled, errors) && errors.empty();
  const fs::path document = fs::path(output) / "vrknote.dat";
  const fs::path colours = fs::path(output) / "tcolours.dat";
  if (!compiled_ok) {
    const char* prefix = if_complete ? "warning: " : "";
    for (const std::string& error : errors) std::cerr << prefix << error << '\n';
    if (!if_complete) {
      std::cerr << "note_compiler: the document was not written\n";
      return 1;
    }
    // Files from an earlier, complete build would no longer match the sources.
    std::error_code ignored;
    // Removal errors are ignored, so a folder that never held the files is no failure.
    fs::remove(document, ignored);
    fs::remove(colours, ignored);
    std::cerr << "warning: vrknote.dat and tcolours.dat are not built until every section is complete and "
                 "within its budget; the readers show blank pages without them\n";
    return 0;
  }
  std::error_code error;
  // The folder is created only after a successful compile; create_directories sets no error when
  // the folder already exists.
  fs::create_directories(output, error);
  // Writes stop at the first failure: the colours are not attempted when the document cannot be
  // written.
  if (error || !write_file(document, compiled.document) || !write_file(colours, compiled.colours)) {
    std::cerr << "note_compiler: cannot write into " << output << '\n';
    return 1;
  }
  return 0;
}

// With `detail_section` (0..5) each page of that section is listed too.
int figures(const std::string& folder, int detail_section) {
  // The table is printed even when there are messages; the return value is 1 whenever any source
  // or folder message was produced.
  std::vector<std::string> errors;
  const DocumentShape& shape = reader_shape();
  std::vector<SourceFile> sources = read_source_folder(folder, shape, errors);
  // read_source_folder returns sources in menu-then-shape order, which need not be numeric, so
  // this sort makes the table run from section 0 upward.
  std::sort(sources.begin(), sources.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.section < b.section; });
  // Sources exist only for the menu and the shape's sections, so every non-menu lookup below finds
  // its entry.
  std::map<int, const SectionShape*> shapes;
  for (const SectionShape& s : shape.sections_in_file) shapes[s.number] = &s;
  std::printf("%-8s %-8s %6s %7s %7s %7s %6s\n", "section", "name", "pages", "words", "needed", "budget", "pad");
  for (const SourceFile& source : sources) {
    const SourceSection section = parse_source(source, shape, errors);
    int words = 0, needed = 0;
    for (const SourcePage& page : section.pages) {
      words += count_words(page);
      // Slots are counted unpadded, the same sum compile_parsed reports as slots_needed.
      needed += encode_page(page).used_slots;
    }
    // A negative budget marks a section with no slot budget, shown as "-" in both the budget and
    // pad columns. Pad is budget minus needed and is negative when over: a budget of 1990 with
    // 1950 needed prints 40.
    const int budget = source.section == kMenuSection ? shape.menu_slots : shapes[source.section]->slot_budget;
    const std::string name = source.section == kMenuSection ? "Menu" : shapes[source.section]->name;
    const std::string pad = budget < 0 ? "-" : std::to_string(budget - needed);
    std::printf("%-8d %-8s %6zu %7d %7d %7s %6s\n", source.section, name.c_str(), section.pages.size(), words, needed,
                budget < 0 ? "-" : std::to_string(budget).c_str(), pad.c_str());
    // main passes -1 when SECTION is omitted, which matches no section, so only the summary rows
    // print.
    if (source.section != detail_section) continue;
    for (size_t p = 0; p < section.pages.size(); ++p)
      std::printf("    page %3zu  line %5d  %2d slots %3d words  %s\n", p + 1, section.pages[p].line,
                  encode_page(section.pages[p]).used_slots, count_words(section.pages[p]),
                  section.pages[p].title.c_str());
  }
  // Flushing first puts the table ahead of the messages when stdout and stderr share a terminal.
  std::fflush(stdout);
  for (const std::string& error : errors) std::cerr << error << '\n';
  return errors.empty() ? 0 : 1;
}

// The page of a section as encoded for the reader, or false when it is not there.
bool find_page(const std::string& folder, int section, int page_number, EncodedPage& page, int& page_count) {
  // Reads and parses the folder afresh on each call, and shows only messages that begin with this
  // source's path. The menu takes the shape's fixed bands and a count of 0, which
  // render_page_screen draws with no bar or number boxes; a section reports the shape's page count
  // rather than the parsed one.
  std::vector<std::string> errors;
  std::vector<SourceFile> sources = read_source_folder(folder, reader_shape(), errors);
  for (const SourceFile& source : sources) {
    if (source.section != section) continue;
    const SourceSection parsed = parse_source(source, reader_shape(), errors);
    for (const std::string& error : errors)
      if (error.starts_with(source.path)) std::cerr << "warning: " << error << '\n';
    // PAGE is 1-based, so 0, a negative number or one past the last parsed page gives false, as
    // does a section with no source.
    if (page_number < 1 || page_number > static_cast<int>(parsed.pages.size())) return false;
    page = encode_page(parsed.pages[static_cast<size_t>(page_number - 1)]);
    page_count = static_cast<int>(parsed.pages.size());
    if (section == kMenuSection) {
      page.bands = reader_shape().menu_bands;
      page_count = 0;
    } else {
      for (const SectionShape& s : reader_shape().sections_in_file)
        if (s.number == section) page_count = s.page_count;
    }
    return true;
  }
  return false;
}

// Converts a palette-indexed screen to 0xRRGGBB pixels with its top-left corner at (left, top).
// The image must be large enough, as nothing here clips. The palette is built once, on first use.
void to_rgb(const std::vector<uint8_t>& screen, vrk::RgbImage& image, int left, int top) {
  static const std::array<uint8_t, 768> palette = reader_palette();
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      // Each screen byte indexes a palette entry of three 6-bit DAC values, red, green and blue,
      // which dac_to_8bit widens to 8-bit channels.
      const uint8_t* c = &palette[screen[static_cast<size_t>(y * kScreenWidth + x)] * 3u];
      image.pixels[static_cast<size_t>((top + y) * image.width + left + x)] =
          (uint32_t{vrk::dac_to_8bit(c[0])} << 16) | (uint32_t{vrk::dac_to_8bit(c[1])} << 8) | vrk::dac_to_8bit(c[2]);
    }
}

// Falls back to glyphs built from the display's 8x16 characters when the file cannot be opened, so
// preview and sheet still draw, with a warning.
Font open_font(const std::string& path) {
  Font font = load_font(path);
  if (!font.from_font_file)
    std::cerr << "warning: " << path << " cannot be read; drawing with the display's 8x16 characters\n";
  return font;
}

// Draws one page at screen size, then enlarges it by `scale` with nearest-neighbour sampling; main
// keeps scale at 1 or more and defaults it to 2. Returns 1 when the page is missing or the PNG
// cannot be written.
int preview(const std::string& folder, int section, int page_number, const std::string& out,
            const std::string& font_path, int scale) {
  EncodedPage page;
  int page_count = 0;
  if (!find_page(folder, section, page_number, page, page_count)) {
    std::cerr << "note_compiler: section " << section << " has no page " << page_number << " in " << folder << '\n';
    return 1;
  }
  const Font font = open_font(font_path);
  vrk::RgbImage image{kScreenWidth, kScreenHeight, std::vector<uint32_t>(kScreenWidth * kScreenHeight)};
  to_rgb(render_page_screen(page, font, page_number, page_count), image, 0, 0);
  vrk::RgbImage scaled;
  vrk::scale_nearest(image, kScreenWidth * scale, kScreenHeight * scale, scaled);
  if (!vrk::write_png(out, scaled)) {
    std::perror(out.c_str());
    return 1;
  }
  return 0;
}

// Draws every page in kSheetPages into one image, three tiles a row, with 8-pixel gaps around and
// between them on a grey ground. The 12 pages make 4 rows, so the image is 3 screens plus 32
// pixels wide and 4 screens plus 40 high.
int sheet(const std::string& folder, const std::string& out, const std::string& font_path) {
  constexpr int kColumns = 3;
  constexpr int kGap = 8;
  constexpr int kTiles = static_cast<int>(std::size(kSheetPages));
  const int rows = (kTiles + kColumns - 1) / kColumns;
  const Font font = open_font(font_path);
  vrk::RgbImage image;
  image.width = kColumns * kScreenWidth + (kColumns + 1) * kGap;
  image.height = rows * kScreenHeight + (rows + 1) * kGap;
  image.pixels.assign(static_cast<size_t>(image.width * image.height), 0x303030);
  for (int tile = 0; tile < kTiles; ++tile) {
    // Tile t sits in column t % 3 and row t / 3: tile 4 is in column 1, row 1, at left 16 + screen
    // width and top 16 + screen height.
    auto [section, page_number] = kSheetPages[tile];
    EncodedPage page;
    int page_count = 0;
    if (!find_page(folder, section, page_number, page, page_count)) {
      std::cerr << "warning: section " << section << " has no page " << page_number << " yet; its tile stays empty\n";
      // A missing page is drawn from a value-initialised page, whose cells show slot 1, the blank
      // glyph. With a count of 0 no bar or boxes appear, only the frame.
      page = EncodedPage{};
      page.used_slots = 1;  // the blank glyph's slot
      page_count = 0;
    }
    to_rgb(render_page_screen(page, font, page_number, page_count), image,
           kGap + (tile % kColumns) * (kScreenWidth + kGap), kGap + (tile / kColumns) * (kScreenHeight + kGap));
  }
  if (!vrk::write_png(out, image)) {
    std::perror(out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Options may appear anywhere among the arguments. Everything else is positional, and the first
// positional word picks the command.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::error_code ignored;
  // /proc/self/exe names the running program even when it was started through PATH. Where it
  // cannot be read, argv[0] is used instead, and the default font is looked up in data/ beside
  // whichever path results.
  fs::path program = fs::read_symlink("/proc/self/exe", ignored);
  if (program.empty()) program = argv[0];
  std::string font_path = (program.parent_path() / "data" / "fonts16a.fnt").string();
  int scale = 2;
  bool if_complete = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // An option given last without its value is taken as a positional argument, which then fails
    // the count check and prints the usage. A --scale that is no number gives atoi's 0, raised to
    // 1.
    if (arguments[i] == "--font" && i + 1 < arguments.size())
      font_path = arguments[++i];
    else if (arguments[i] == "--scale" && i + 1 < arguments.size())
      scale = std::max(1, std::atoi(arguments[++i].c_str()));
    else if (arguments[i] == "--if-complete")
      if_complete = true;
    else
      positional.push_back(arguments[i]);
  }
  const std::string command = positional.empty() ? "" : positional[0];
  if (command == "build" && positional.size() == 3) return build(positional[1], positional[2], if_complete);
  // SECTION is read with atoi, so text that is no number selects section 0, the menu. When SECTION
  // is omitted, -1 lists no page detail.
  if (command == "figures" && (positional.size() == 2 || positional.size() == 3))
    return figures(positional[1], positional.size() == 3 ? std::atoi(positional[2].c_str()) : -1);
  // SECTION and PAGE are read with atoi too, so a bad PAGE becomes 0 and is reported as missing.
  if (command == "preview" && positional.size() == 5)
    return preview(positional[1], std::atoi(positional[2].c_str()), std::atoi(positional[3].c_str()), positional[4],
                   font_path, scale);
  if (command == "sheet" && positional.size() == 3) return sheet(positional[1], positional[2], font_path);
  std::cerr << kUsage;
  // Status 2 tells a usage error apart from the 1 of a failed command.
  return 2;
}
