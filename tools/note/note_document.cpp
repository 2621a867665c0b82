/*
 * Turns page sources into the reader's note document and row colours, and redraws encoded pages as
 * the reader shows them. read_source_folder picks one N-*.txt file per section. parse_source
 * splits each file into pages begun by "===" lines and rows written "B|text", adding every problem
 * to a shared errors vector. encode_page maps a row's characters to font codes and gives each
 * distinct code a slot in first-use order. compile_parsed then lays out the menu record and each
 * section's page records in the shape's order, padding slot counts to budgets with spread_padding,
 * and fails if any message was added since it began.
 */
#include "tools/note/note_document.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <queue>
#include <span>
#include <sstream>
#include <string_view>

#include "common/machine.hpp"
#include "common/numbers.hpp"
#include "common/text_glyphs.hpp"
#include "note/menu_page.hpp"

namespace vrk::note_document {

namespace {

// Font codes 63..94, in order; codes 1..62 are the letters and digits.
constexpr std::string_view kPunctuation = ".,:;!?'\"-()/+=*&%#@<>_[]$~^|{}`\\";

// The most messages listed for one source file.
constexpr int kMaxMessages = 40;
// The most characters a message about a row's missing glyphs names.
constexpr int kMaxCharactersListed = 5;

// Indexed by a band number 0..6; only the menu-row message uses it, with a band taken from the
// shape.
constexpr const char* kBandNames[] = {"grey", "red", "green", "blue", "yellow", "magenta", "cyan"};

// Where a message points: "path:line: section 2 (History), page 4, row 3: ".
std::string place(const std::string& path, int line, const DocumentShape& shape, int section, int page, int row) {
  // The line is left out when it is 0 or less, and so are the page and the row. The menu is named
  // "menu page" whatever its page, and a section's name is added when the shape lists it.
  std::string out;
  out.reserve(path.size() + 192);  // room for the message that follows
  out += path;
  if (line > 0) out.append(":").append(std::to_string(line));
  out += ": ";
  if (section == kMenuSection) {
    out += "menu page";
  } else {
    out.append("section ").append(std::to_string(section));
    for (const SectionShape& s : shape.sections_in_file)
      if (s.number == section) out.append(" (").append(s.name).append(")");
    if (page > 0) out.append(", page ").append(std::to_string(page));
  }
  if (row > 0) out.append(", row ").append(std::to_string(row));
  out += ": ";
  return out;
}

// Linear search of the shape; nullptr for a number the shape does not list.
const SectionShape* find_section(const DocumentShape& shape, int section) {
  for (const SectionShape& s : shape.sections_in_file)
    if (s.number == section) return &s;
  return nullptr;
}

// The font's decorative symbols, codes 95..126, as the characters they show.
constexpr char32_t kSymbols[] = {U'\u2665', U'\u2605', U'\u2666', U'\u2660', U'\u2663', U'\u266A', U'\u266B',
                                 U'\u263B', U'\u2600', U'\u263E', U'\u2190', U'\u2192', U'\u2191', U'\u2193',
                                 U'\u2726', U'\u273F', U'\u2744', U'\u2602', U'\u262F', U'\u26A1', U'\u2736',
                                 U'\u25CF', U'\u25A0', U'\u25B2', U'\u25BC', U'\u25C6', U'\u2620', U'\u2708',
                                 U'\u260E', U'\u2713', U'\u221E', U'\u2739'};
// kSymbols[i] has font code 95 + i, so its 32 entries cover codes 95..126.
constexpr int kFirstSymbolCode = 95;
// The range the symbols lie in, so that other characters need no search.
constexpr char32_t kFirstSymbol = *std::min_element(std::begin(kSymbols), std::end(kSymbols));
constexpr char32_t kLastSymbol = *std::max_element(std::begin(kSymbols), std::end(kSymbols));

// Decodes the UTF-8 character starting at text[at]; `length` is how many bytes
// it takes. A broken sequence decodes as U+FFFD, which no glyph shows.
char32_t decode_character(const std::string& text, size_t at, size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte fixes the length: F0 and above takes four bytes, E0 three, C0 two, anything
  // lower one.
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead < 0x80) return lead;
  // A stray continuation byte (80..BF), or a sequence cut off by the end of the text, takes one
  // byte, so the caller moves on to the very next byte.
  if (lead < 0xC0 || at + length > text.size()) {
    length = 1;
    return U'\uFFFD';
  }
  // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For "é", C3 A9: 0x03 << 6 | 0x29 gives U+00E9.
  char32_t code_point = lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      // Stopping at the bad byte leaves it to begin the next character, so one broken sequence
      // does not swallow a valid character after it.
      length = i;
      return U'\uFFFD';
    }
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return code_point;
}

// How many characters a row's text holds.
int count_characters(const std::string& text) {
  int count = 0;
  // Counts the steps decode_character takes, so it agrees with how encode_page fills cells, a
  // broken sequence counting as one character.
  for (size_t at = 0, length = 1; at < text.size(); at += length, ++count) decode_character(text, at, length);
  return count;
}

// The font codes of the ASCII characters, -1 where the font has no glyph.
constexpr std::array<int8_t, 128> kAsciiCodes = [] {
  // Unlisted ASCII, the control characters among them, keeps -1. Space is 0, the blank glyph, and
  // digits run 1..9 as 53..61 with 0 last at 62, so '7' is 59.
  std::array<int8_t, 128> codes{};
  codes.fill(-1);
  codes[' '] = 0;
  for (int c = 'A'; c <= 'Z'; ++c) codes[c] = static_cast<int8_t>(1 + (c - 'A'));
  for (int c = 'a'; c <= 'z'; ++c) codes[c] = static_cast<int8_t>(27 + (c - 'a'));
  for (int c = '1'; c <= '9'; ++c) codes[c] = static_cast<int8_t>(53 + (c - '1'));
  codes['0'] = 62;
  for (size_t i = 0; i < kPunctuation.size(); ++i)
    codes[static_cast<size_t>(kPunctuation[i])] = static_cast<int8_t>(63 + i);
  return codes;
}();

// Appends the character at text[at] as a message names it to `out`; `length`
// is how many bytes it takes.
void describe_character(std::string& out, const std::string& text, size_t at, size_t& length) {
  // Control characters are named by decimal value (DEL as "control character 127") and printable
  // ASCII is quoted. Other characters are quoted as their bytes with a code point, e.g. 'é'
  // (U+00E9), and a broken byte shows as U+FFFD beside the byte itself.
  const char32_t code_point = decode_character(text, at, length);
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    if (lead == '\t')
      out += "a tab";
    else if (lead < 0x20 || lead == 0x7F)
      out.append("control character ").append(std::to_string(int{lead}));
    else
      out.append(1, '\'').append(1, text[at]).append(1, '\'');
    return;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code_point));
  out.append(1, '\'').append(text, at, length).append("' (").append(hex).append(")");
}

}  // namespace

// Built once on first call and shared. The menu has 36 slots and the reader's fixed row bands.
// Sections are listed in the order compile_parsed lays their records in the document and
// read_source_folder returns their sources, which is not number order.
const DocumentShape& reader_shape() {
  static const DocumentShape shape = [] {
    DocumentShape s;
    s.menu_slots = 36;
    s.menu_bands = kMenuRowBands;
    s.sections_in_file = {
        {1, "Help", 7, 233, 238},       {2, "History", 66, 1990, 1878}, {4, "Greets", 426, 12573, 17134},
        {3, "Tech", 246, 7480, 115333}, {5, "Other", 248, -1, 172259},
    };
    return s;
  }();
  return shape;
}

// Characters above '~' are searched among the symbols, and only when they lie in the symbols'
// range; the rest index kAsciiCodes. 'B' gives 2, ' ' gives 0 and U+2665 gives 95, while DEL, tab
// and U+FFFD give -1.
int glyph_code(char32_t character) {
  if (character > 0x7E) {
    if (character < kFirstSymbol || character > kLastSymbol) return -1;
    for (int i = 0; i < static_cast<int>(std::size(kSymbols)); ++i)
      if (kSymbols[i] == character) return kFirstSymbolCode + i;
    return -1;
  }
  return kAsciiCodes[character];
}

// The reverse of glyph_code for codes 1..94 only; the blank, the symbols and anything else give 0,
// so load_font's fallback draws no symbols.
char glyph_character(int code) {
  if (code >= 1 && code <= 26) return static_cast<char>('A' + code - 1);
  if (code >= 27 && code <= 52) return static_cast<char>('a' + code - 27);
  if (code >= 53 && code <= 61) return static_cast<char>('1' + code - 53);
  if (code == 62) return '0';
  if (code >= 63 && code < 63 + static_cast<int>(kPunctuation.size())) return kPunctuation[code - 63];
  return 0;
}

namespace {

// The glyph slots a page takes, as encode_page counts them: the blank glyph's,
// and one for each distinct character the font shows in the page's cells.
int count_slots(const SourcePage& page) {
  // Only the first kRows rows and the first kRowCells characters of each are read, as encode_page
  // reads them, so the two counts agree. Space (code 0) and characters without a glyph (-1) take
  // no slot of their own.
  std::array<bool, kMaxGlyphCode + 1> seen{};
  int slots = 1;
  const size_t rows = std::min(page.rows.size(), static_cast<size_t>(kRows));
  for (size_t r = 0; r < rows; ++r) {
    const std::string& text = page.rows[r].text;
    size_t at = 0;
    for (int i = 0; i < kRowCells && at < text.size(); ++i) {
      size_t length = 1;
      const int code = glyph_code(decode_character(text, at, length));
      at += length;
      if (code > 0 && !seen[static_cast<size_t>(code)]) {
        seen[static_cast<size_t>(code)] = true;
        ++slots;
      }
    }
  }
  return slots;
}

}  // namespace

// Adds messages to `errors` but keeps every row it can, so the pages still encode and their
// numbering still matches the file. Messages point at the file line and at the 1-based page and
// row.
SourceSection parse_source(const SourceFile& source, const DocumentShape& shape, std::vector<std::string>& errors) {
  SourceSection parsed;
  parsed.section = source.section;
  parsed.path = source.path;
  const int section = source.section;
  // The page being filled is always the last one pushed, so the count of pages is its 1-based
  // number.
  auto page_number = [&] { return static_cast<int>(parsed.pages.size()); };
  // A message is built only while fewer than kMaxMessages are listed: a file
  // that is no page source at all gets a screenful, not one line per byte.
  int problems = 0;
  auto report = [&](const auto& make_message) {
    if (++problems <= kMaxMessages) errors.push_back(make_message());
  };
  // Checks a finished page as a whole: its slots.
  auto close_page = [&] {
    // Called at each "===" and after the last line, it checks the page just finished; a file with
    // no page yet has nothing to check.
    if (parsed.pages.empty()) return;
    const SourcePage& page = parsed.pages.back();
    const int used = count_slots(page);
    if (used > kMaxSlots)
      report([&] {
        return place(source.path, page.line, shape, section, page_number(), 0) + "page needs " + std::to_string(used) +
               " glyph slots (1 + " + std::to_string(used - 1) + " distinct characters); at most " +
               std::to_string(kMaxSlots) + " fit";
      });
  };

  const std::string_view text = source.text;
  int line_number = 0;
  bool reported_extra_rows = false;
  for (size_t next = 0; next < text.size();) {
    // A last line without a newline ends at the text's end; next then lands past it and the loop
    // stops.
    const size_t end = std::min(text.find('\n', next), text.size());
    std::string_view line = text.substr(next, end - next);
    next = end + 1;
    ++line_number;
    // Files written with CRLF endings read the same as LF ones.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;  // blank lines separate pages
    // Only a '#' in the first column makes a comment line.
    if (line[0] == '#') continue;
    if (line.starts_with("===")) {
      close_page();
      SourcePage page;
      page.line = line_number;
      // The title is what follows the leading '=' signs, spaces included: "=== Intro" gives "
      // Intro", and a line of only '=' gives an empty title.
      page.title = line.substr(std::min(line.find_first_not_of('='), line.size()));
      page.rows.reserve(kRows);  // rows beyond kRows are reported, not kept
      parsed.pages.push_back(std::move(page));
      // Extra rows are reported once per page, so the flag starts afresh with each page.
      reported_extra_rows = false;
      continue;
    }
    if (parsed.pages.empty()) {
      report([&] {
        return place(source.path, line_number, shape, section, 0, 0) +
               "text before the first page (a page begins with a line \"===\")";
      });
      continue;
    }
    SourcePage& page = parsed.pages.back();
    // The 1-based number this row would take on the current page.
    const int row = static_cast<int>(page.rows.size()) + 1;
    // Built only for a message: most rows have none.
    auto where = [&] { return place(source.path, line_number, shape, section, page_number(), row); };
    // A row is one digit, '|' and the text: "2|Hello" is band 2 with the text "Hello", while
    // "12|x" is refused because its second character is not '|'. Refused lines are dropped.
    if (line.size() < 2 || line[1] != '|' || line[0] < '0' || line[0] > '9') {
      report([&] { return where() + "expected a row written \"B|text\", B being the colour band 0..6"; });
      continue;
    }
    SourceRow source_row;
    source_row.line = line_number;
    source_row.band = line[0] - '0';
    // The text is everything after '|'. Trailing spaces are then dropped, but leading spaces stay
    // and fill cells.
    source_row.text = line.substr(2);
    while (!source_row.text.empty() && source_row.text.back() == ' ') source_row.text.pop_back();
    // Rows past kRows are dropped before any other check, so they raise no band, length or glyph
    // messages.
    if (row > kRows) {
      if (!reported_extra_rows)
        report([&] { return where() + "a page has at most " + std::to_string(kRows) + " rows"; });
      reported_extra_rows = true;
      continue;
    }
    // The row is kept with its band; encode_page clamps it into 0..kMaxBand.
    if (source_row.band > kMaxBand)
      report([&] {
        return where() + "colour band " + std::to_string(source_row.band) + " does not exist (0..6: 0 grey, " +
               "1 red, 2 green, 3 blue, 4 yellow, 5 magenta, 6 cyan)";
      });
    // A menu row's band must match the shape, since the compiled menu always uses the shape's
    // bands in place of the source's.
    if (section == kMenuSection && source_row.band != shape.menu_bands[row - 1])
      report([&] {
        return where() + "the reader shows this menu row in band " + std::to_string(shape.menu_bands[row - 1]) + " (" +
               kBandNames[shape.menu_bands[row - 1]] + "); write it as \"" + std::to_string(shape.menu_bands[row - 1]) +
               "|\"";
      });
    const int length = count_characters(source_row.text);
    if (length > kRowCells) {
      // Taken as the byte length of the first kRowCells characters, so the quoted part ends on a
      // character boundary. The whole row is still kept, and encode_page leaves out what does not
      // fit.
      size_t fitting_bytes = 0;  // of the first kRowCells characters
      for (int count = 0; count < kRowCells; ++count) {
        size_t bytes = 1;
        decode_character(source_row.text, fitting_bytes, bytes);
        fitting_bytes += bytes;
      }
      report([&] {
        std::string message = where() + "row is " + std::to_string(length) + " characters long; at most " +
                              std::to_string(kRowCells) + " fit (\"";
        message.append(source_row.text, 0, fitting_bytes).append("\" fits)");
        return message;
      });
    }
    // One message for the row names the characters the font lacks.
    auto lacks_glyph = [&](size_t at, size_t& bytes) {
      return glyph_code(decode_character(source_row.text, at, bytes)) < 0;
    };
    int lacking = 0;
    // Spaces have code 0 and are not counted; only characters with no glyph are.
    for (size_t at = 0, bytes = 1; at < source_row.text.size(); at += bytes) lacking += lacks_glyph(at, bytes);
    if (lacking > 0)
      report([&] {
        std::string message = where() + "the font has no glyph for ";
        int listed = 0;
        // Columns count characters from 1, not bytes: in "aé\t" the tab is column 3, though it is
        // the fourth byte.
        for (size_t at = 0, bytes = 1, column = 1; at < source_row.text.size() && listed < kMaxCharactersListed;
             at += bytes, ++column) {
          if (!lacks_glyph(at, bytes)) continue;
          if (listed++ > 0) message += ", ";
          describe_character(message, source_row.text, at, bytes);
          message.append(" (column ").append(std::to_string(column)).append(")");
        }
        // Beyond kMaxCharactersListed the rest are summed: seven lacking characters read as five
        // named and "and 2 more".
        if (lacking > listed) message.append(" and ").append(std::to_string(lacking - listed)).append(" more");
        return message;
      });
    // The row is kept even with messages, so later rows keep their numbers and the slot check
    // counts it.
    page.rows.push_back(std::move(source_row));
  }
  close_page();
  // One closing line says how many problems were counted but got no message.
  if (problems > kMaxMessages)
    errors.push_back(source.path + ": " + std::to_string(problems - kMaxMessages) + " more problems not listed");

  // The page count is always told.
  const int expected =
      section == kMenuSection ? 1 : (find_section(shape, section) ? find_section(shape, section)->page_count : 0);
  // The menu must have one page, a listed section the shape's count, and a section not in the
  // shape none. Five pages where seven are expected read "has 5 pages; it must have exactly 7 (2
  // missing)".
  const int pages = page_number();
  if (pages != expected) {
    std::string message = place(source.path, 0, shape, section, 0, 0) + "has " + std::to_string(pages) +
                          (pages == 1 ? " page" : " pages") + "; it must have exactly " + std::to_string(expected);
    if (pages < expected)
      message += " (" + std::to_string(expected - pages) + " missing)";
    else
      message += " (" + std::to_string(pages - expected) + " too many)";
    errors.push_back(std::move(message));
  }
  return parsed;
}

// Cells hold 1-based slot numbers, and each new glyph code takes the next slot, so slot_codes[k -
// 1] is the code slot k shows. For the row "AB A", 'A' (code 1) takes slot 2 and 'B' slot 3, the
// space is blank and the second 'A' reuses slot 2. Rows the page lacks and cells past a row's text
// are blank; missing rows keep their default band.
EncodedPage encode_page(const SourcePage& page) {
  EncodedPage encoded;
  encoded.used_slots = 1;                             // slot 1: the blank glyph (code 0)
  std::array<int, kMaxGlyphCode + 1> slot_of_code{};  // 0: no slot yet
  for (int r = 0; r < kRows; ++r) {
    if (r >= static_cast<int>(page.rows.size())) {
      for (int i = 0; i < kRowCells; ++i) encoded.cells[r * kRowCells + i] = kBlankCell;
      continue;
    }
    const SourceRow& row = page.rows[r];
    encoded.bands[r] = static_cast<uint8_t>(std::clamp(row.band, 0, kMaxBand));
    size_t at = 0;  // where the next character of the row's text starts
    for (int i = 0; i < kRowCells; ++i) {
      int code = 0;
      if (at < row.text.size()) {
        size_t length = 1;
        code = glyph_code(decode_character(row.text, at, length));
        at += length;
      }
      if (code <= 0) {
        encoded.cells[r * kRowCells + i] = kBlankCell;
        continue;
      }
      // slot_of_code maps a code to its slot, so a repeated character takes no new one.
      int& slot = slot_of_code[static_cast<size_t>(code)];
      if (slot == 0) {
        // Written at index used_slots before the increment: the first code goes to slot_codes[1]
        // and becomes slot 2.
        encoded.slot_codes[static_cast<size_t>(encoded.used_slots)] = static_cast<uint8_t>(code);
        slot = ++encoded.used_slots;
      }
      // Pages over kMaxSlots are refused; their cells are only ever counted.
      encoded.cells[r * kRowCells + i] = static_cast<uint8_t>(std::min(slot, 255));
    }
  }
  return encoded;
}

// A word is a run of non-space characters holding at least one letter or digit, and it is counted
// once: "e.g." and "x-y" are one word each, and "--" is none.
int count_words(const SourcePage& page) {
  int words = 0;
  for (const SourceRow& row : page.rows) {
    bool in_word = false, counted = false;
    for (const char c : row.text) {
      if (std::isspace(static_cast<unsigned char>(c))) {
        in_word = false;
        continue;
      }
      if (!in_word) counted = false;
      in_word = true;
      if (!counted && std::isalnum(static_cast<unsigned char>(c))) {
        ++words;
        counted = true;
      }
    }
  }
  return words;
}

// Adds `pad` slots one at a time, each to the page with the fewest slots (the earliest on ties),
// never past kMaxSlots, and returns false when the pages fill first. For used {3, 5, 3} and pad 3,
// index 0 goes to 4, index 2 to 4 and index 0 to 5, giving {5, 5, 4}. A pad of 0 leaves `used` as
// it is.
bool spread_padding(const std::vector<int>& used, int pad, std::vector<int>& padded) {
  padded = used;
  // Smallest slot count first, then the earliest page.
  using Entry = std::pair<int, size_t>;
  std::vector<Entry> entries;
  entries.reserve(used.size());
  for (size_t i = 0; i < used.size(); ++i) entries.push_back({used[i], i});
  // std::greater turns the priority queue into a min-heap on (slots, index).
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> fewest(std::greater<>{}, std::move(entries));
  for (; pad > 0; --pad) {
    // When even the smallest page is at kMaxSlots, every page is, and the padding left has nowhere
    // to go.
    if (fewest.empty() || fewest.top().first >= kMaxSlots) return false;
    auto [slots, page] = fewest.top();
    fewest.pop();
    padded[page] = slots + 1;
    fewest.push({slots + 1, page});
  }
  return true;
}

namespace {

// Compiles the parsed sections; the messages in `errors` from errors_before on
// are the reading's, and any of them makes the compile fail.
bool compile_parsed(const std::map<int, SourceSection>& parsed, const DocumentShape& shape, CompiledDocument& compiled,
                    std::vector<std::string>& errors, size_t errors_before) {
  // A record is one byte giving its slot count, then that many glyph codes (the used ones, then
  // zeros for padding), then the page's cells. `slots` must be at least used_slots; callers pass
  // the larger of the two.
  auto append_record = [](std::vector<uint8_t>& out, const EncodedPage& page, int slots) {
    out.push_back(static_cast<uint8_t>(slots));
    out.insert(out.end(), page.slot_codes.begin(), page.slot_codes.begin() + page.used_slots);
    out.insert(out.end(), static_cast<size_t>(slots - page.used_slots), uint8_t{0});
    out.insert(out.end(), page.cells.begin(), page.cells.end());
  };
  // Words come from the source rows, and slots_needed sums the unpadded slot counts.
  auto figures_of = [](const SourceSection& section, std::span<const EncodedPage> pages, const std::string& name) {
    SectionFigures figures;
    figures.section = section.section;
    figures.name = name;
    figures.pages = static_cast<int>(pages.size());
    for (const SourcePage& page : section.pages) figures.words += count_words(page);
    for (const EncodedPage& page : pages) figures.slots_needed += page.used_slots;
    return figures;
  };

  CompiledDocument out;
  std::map<int, std::vector<EncodedPage>> encoded_sections;
  // Room for every page's record at its most slots, so the document grows once.
  size_t page_count = 0;
  for (const auto& [number, section] : parsed) page_count += section.pages.size();
  out.document.reserve(page_count * (kRecordOverhead + kMaxSlots));
  out.colours.reserve(page_count * kRows);
  out.figures.reserve(1 + shape.sections_in_file.size());

  // The menu record: padded to exactly menu_slots.
  if (!parsed.count(kMenuSection)) {
    // A missing menu only adds a message; the sections are still laid out, so their messages are
    // reported too.
    errors.push_back("menu page: no source file (its source is named 0-*.txt)");
  } else if (!parsed.at(kMenuSection).pages.empty()) {
    EncodedPage menu = encode_page(parsed.at(kMenuSection).pages[0]);
    // The reader draws menu rows in fixed bands, so the source's bands are replaced by the
    // shape's.
    menu.bands = shape.menu_bands;
    SectionFigures figures = figures_of(parsed.at(kMenuSection), std::span(&menu, 1), "Menu");
    if (menu.used_slots > shape.menu_slots)
      errors.push_back(place(parsed.at(kMenuSection).path, 0, shape, kMenuSection, 0, 0) + "needs " +
                       std::to_string(menu.used_slots) + " glyph slots, " +
                       std::to_string(menu.used_slots - shape.menu_slots) + " over its " +
                       std::to_string(shape.menu_slots) + " (trim distinct characters)");
    else
      figures.pad_slots = shape.menu_slots - menu.used_slots;
    // The record is padded to exactly menu_slots. When the page needs more, it is still appended
    // at its own size, and the message added above fails the compile.
    append_record(out.document, menu, std::max(shape.menu_slots, menu.used_slots));
    out.figures.push_back(figures);
  }

  // Records are appended in the shape's order, so each section starts where the one before it in
  // that order ends.
  for (const SectionShape& section_shape : shape.sections_in_file) {
    const int number = section_shape.number;
    // A missing section adds a message and no records.
    if (!parsed.count(number)) {
      errors.push_back("section " + std::to_string(number) + " (" + section_shape.name +
                       "): no source file (its source is named " + std::to_string(number) + "-*.txt)");
      continue;
    }
    const SourceSection& section = parsed.at(number);
    std::vector<EncodedPage>& pages = encoded_sections[number];
    std::vector<int> used;
    pages.reserve(section.pages.size());
    used.reserve(section.pages.size());
    for (const SourcePage& page : section.pages) {
      pages.push_back(encode_page(page));
      used.push_back(pages.back().used_slots);
    }
    SectionFigures figures = figures_of(section, pages, section_shape.name);
    std::vector<int> padded;  // each page's slots with the budget's padding, where there is a budget
    auto where = [&] { return place(section.path, 0, shape, number, 0, 0); };  // only for a message
    // A negative budget means the section's pages are written at their own slot counts, unpadded.
    if (section_shape.slot_budget >= 0) {
      // over is the excess above the budget. When it is 0 or less, -over slots are spread as
      // padding, e.g. 1950 needed against a budget of 1990 gives 40.
      const int over = figures.slots_needed - section_shape.slot_budget;
      if (over > 0) {
        // Name the fullest pages, where trimming helps most.
        std::vector<size_t> order(used.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // The stable sort keeps the earlier page first among equals. Up to five pages are named as
        // "page (slots)", such as "12 (40), 3 (38)".
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return used[a] > used[b]; });
        std::string fullest;
        for (size_t i = 0; i < std::min<size_t>(5, order.size()); ++i)
          fullest += (i ? ", " : "") + std::to_string(order[i] + 1) + " (" + std::to_string(used[order[i]]) + ")";
        errors.push_back(where() + "needs " + std::to_string(figures.slots_needed) + " glyph slots, " +
                         std::to_string(over) + " over its budget of " + std::to_string(section_shape.slot_budget) +
                         "; trim its pages by " + std::to_string(over) +
                         " slots (a page takes 1 slot plus 1 per distinct character; fullest pages: " + fullest + ")");
      } else if (!spread_padding(used, -over, padded)) {
        errors.push_back(where() + "needs only " + std::to_string(figures.slots_needed) +
                         " glyph slots; its pages cannot be padded to its budget of " +
                         std::to_string(section_shape.slot_budget) + " within " + std::to_string(kMaxSlots) +
                         " slots a page");
      } else {
        figures.pad_slots = -over;
      }
    }
    // The 1-based byte offset where this section's first record will start, one past what is
    // already written; the first record of the document would start at 1.
    const long position = static_cast<long>(out.document.size()) + 1;
    // Checked only while nothing has failed: an earlier failure shifts every later position, and
    // the message would only repeat it.
    if (errors.size() == errors_before && position != section_shape.first_position)
      errors.push_back(where() + "would begin at position " + std::to_string(position) + ", not at " +
                       std::to_string(section_shape.first_position));
    // Padded counts when a budget applied, the pages' own counts otherwise; std::max keeps a
    // record from holding fewer slots than its cells use.
    const std::vector<int>& slots = padded.empty() ? used : padded;
    for (size_t p = 0; p < pages.size(); ++p) append_record(out.document, pages[p], std::max(slots[p], used[p]));
    out.figures.push_back(figures);
  }

  // Row colours in section number order (the map's order).
  for (const auto& [number, pages] : encoded_sections)
    for (const EncodedPage& page : pages) out.colours.insert(out.colours.end(), page.bands.begin(), page.bands.end());
  // The figures read menu first and then section numbers upward, whatever order the records took.
  std::sort(out.figures.begin(), out.figures.end(),
            [](const SectionFigures& a, const SectionFigures& b) { return a.section < b.section; });

  // On failure `compiled` is left as it was.
  if (errors.size() != errors_before) return false;
  compiled = std::move(out);
  return true;
}

}  // namespace

// Messages already in `errors` when it starts, such as read_source_folder's, do not fail it; those
// parse_source adds do. Two sources with one section number keep only the later one's parse.
bool compile_document(const std::vector<SourceFile>& sources, const DocumentShape& shape, CompiledDocument& compiled,
                      std::vector<std::string>& errors) {
  const size_t errors_before = errors.size();
  std::map<int, SourceSection> parsed;
  for (const SourceFile& source : sources) parsed[source.section] = parse_source(source, shape, errors);
  return compile_parsed(parsed, shape, compiled, errors, errors_before);
}

bool compile_sections(const std::map<int, SourceSection>& sections, const DocumentShape& shape,
                      CompiledDocument& compiled, std::vector<std::string>& errors) {
  // With 0 as the start, any message already in `errors` fails the compile.
  return compile_parsed(sections, shape, compiled, errors, 0);
}

std::vector<SourceFile> read_source_folder(const std::string& folder, const DocumentShape& shape,
                                           std::vector<std::string>& errors) {
  namespace fs = std::filesystem;
  // Files count when named with a digit, '-', at least one more character and ".txt", so
  // "1-help.txt" counts and "1-.txt" does not. Digits the shape does not list are ignored. Sources
  // come back in menu-then-shape order, and an unreadable folder adds one message and yields no
  // sources.
  std::vector<int> sections = {kMenuSection};
  for (const SectionShape& s : shape.sections_in_file) sections.push_back(s.number);
  std::map<int, std::vector<fs::path>> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 6 && name[1] == '-' && name[0] >= '0' && name[0] <= '9' && name.ends_with(".txt"))
      found[name[0] - '0'].push_back(entry.path());
  }
  if (error) errors.push_back(folder + ": " + error.message());
  std::vector<SourceFile> sources;
  for (int section : sections) {
    // Every number here comes from the shape, so find_section finds it.
    const std::string label = section == kMenuSection ? "menu page"
                                                      : "section " + std::to_string(section) + " (" +
                                                            find_section(shape, section)->name + ")";
    auto it = found.find(section);
    if (it == found.end()) continue;  // compile_document reports it
    // Two or more files for one section add a message, and none of them is read.
    if (it->second.size() > 1) {
      std::sort(it->second.begin(), it->second.end());
      errors.push_back(label + ": more than one source file " + std::to_string(section) + "-*.txt in " + folder);
      continue;
    }
    // The whole file is read as raw bytes; parse_source deals with line endings and UTF-8.
    std::ifstream in(it->second[0], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    sources.push_back({it->second[0].string(), section, text.str()});
  }
  return sources;
}

// The font is 256 glyphs of 16x16 one-byte pixels, at code × 256 + row × 16 + column, read
// straight from the file when it opens. Otherwise each code glyph_character names is drawn from
// the 8x16 display characters, each bit widened to two columns in colour 15; the blank and the
// symbols stay empty.
Font load_font(const std::string& path) {
  Font font;
  font.pixels.assign(256 * 256, 0);
  std::ifstream in(path, std::ios::binary);
  if (in) {
    // A short file reads as zeros beyond its end, as in the readers.
    in.read(reinterpret_cast<char*>(font.pixels.data()), static_cast<std::streamsize>(font.pixels.size()));
    // Lets callers tell the file's glyphs from the fallback.
    font.from_font_file = true;
    return font;
  }
  for (int code = 0; code < 256; ++code) {
    const char character = glyph_character(code);
    if (!character) continue;
    const uint8_t* rows = &kGlyphs8x16[static_cast<size_t>(static_cast<unsigned char>(character)) * 16];
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if ((rows[y] >> (7 - x / 2)) & 1) font.pixels[static_cast<size_t>(code * 256 + y * 16 + x)] = 15;
  }
  return font;
}

// Starts from the default VGA palette and sets the entries the reader changes. Band b uses entries
// 16b+1..16b+16, its red, green and blue taken from kBandComponents. Entries 128..207 run from red
// towards yellow, with green rising with i / 1.3 while red stays 63.
std::array<uint8_t, 768> reader_palette() {
  std::array<uint8_t, 768> palette = default_vga_palette();
  // Band b's ramp: entry 16b + i at (i - 16) x 4.2, stored in 16 bits, of which
  // the DAC keeps the low 6 bits: 1, 5, 9 ... 60 and then 0 for i = 16.
  constexpr int kBandComponents[7][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  for (int band = 0; band <= kMaxBand; ++band) {
    for (int i = 1; i <= 16; ++i) {
      const int level = round16((i - 16) * 4.2) & 63;
      for (int c = 0; c < 3; ++c)
        palette[static_cast<size_t>((16 * band + i) * 3 + c)] = static_cast<uint8_t>(kBandComponents[band][c] * level);
    }
  }
  for (int i = 1; i <= 80; ++i) {
    const size_t entry = static_cast<size_t>(127 + i) * 3;
    palette[entry] = 63;
    palette[entry + 1] = static_cast<uint8_t>(round16(i / 1.3) & 63);
    palette[entry + 2] = 0;
  }
  // Entry 220 is full white.
  palette[220 * 3] = palette[220 * 3 + 1] = palette[220 * 3 + 2] = 63;
  return palette;
}

// Returns one palette index per screen pixel, row by row, with 0 wherever nothing is drawn. Glyph
// shapes come from `font` and band colours from the cells' bands; page_number and page_count only
// drive the bar and the number boxes.
std::vector<uint8_t> render_page_screen(const EncodedPage& page, const Font& font, int page_number, int page_count) {
  std::vector<uint8_t> screen(kScreenWidth * kScreenHeight, 0);
  // plot drops points off the screen, which the last column of the rightmost cell relies on.
  auto plot = [&](int x, int y, int colour) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
      screen[static_cast<size_t>(y * kScreenWidth + x)] = static_cast<uint8_t>(colour & 255);
  };
  auto glyph_pixel = [&](int code, int y, int x) {
    return int{font.pixels[static_cast<size_t>(code * 256 + y * 16 + x)]};
  };

  // The rows at rest, x0 = 0: cell i covers columns 16(i-1)+1 .. 16i, so the
  // last column of cell 20 falls off the screen and column 0 stays black. A
  // cell value 0 shows slot 1, as 1 does.
  for (int r = 0; r < kRows; ++r) {
    for (int i = 0; i < kRowCells; ++i) {
      const int value = std::max(int{page.cells[r * kRowCells + i]}, 1);
      // A cell value past used_slots shows code 0, the blank glyph.
      const int code = value <= page.used_slots ? page.slot_codes[static_cast<size_t>(value - 1)] : 0;
      // A glyph pixel value v in band b becomes palette entry 16b + v, which lies on that band's
      // ramp.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) plot(16 * i + x + 1, 16 * r + y, glyph_pixel(code, y, x) + 16 * page.bands[r]);
    }
  }

  // The frame: a white outline with a black one inside it.
  auto outline = [&](int x1, int y1, int x2, int y2, int colour) {
    for (int x = x1; x <= x2; ++x) plot(x, y1, colour), plot(x, y2, colour);
    for (int y = y1; y <= y2; ++y) plot(x1, y, colour), plot(x2, y, colour);
  };
  // The frame runs from (80, 173) to (240, 182), with the black outline one pixel inside it, so
  // the bar has rows 175..180 and columns 82..238 within it.
  outline(80, 173, 240, 182, 15);
  outline(81, 174, 239, 181, 0);
  // The menu and the sheet's empty tiles pass 0 and get only the frame.
  if (page_count <= 0) return screen;

  // The bar at the page's share of the section, one column per step in the
  // red-to-yellow entries 128 + column / 2.
  const float share = store_float(1.0 - static_cast<double>(page_count - page_number) / page_count);
  const int bar_target = round16(share * 157.0);
  for (int column = 0; column < bar_target; ++column)
    for (int y = 175; y <= 180; ++y) plot(82 + column, y, column / 2 + 128);

  // The number boxes at rest (rows 163..194), digits in box rows 9..24: the
  // page number in the red band, the page count in the yellow band.
  auto draw_box = [&](int left, int base, int value) {
    // Three digits, hundreds first, with leading zeros: page 7 shows "007". Values over 999 keep
    // only their last three digits.
    const int digits[3] = {value / 100 % 10, value / 10 % 10, value % 10};
    for (int i = 1; i <= 32; ++i)
      for (int j = 1; j <= 48; ++j) {
        int pixel = 0;
        if (i >= 9 && i <= 24) {
          const int digit = digits[(j - 1) / 16];
          // Digit 0 is font code 62 and digits 1..9 are 53..61, hence 52 + digit.
          pixel = glyph_pixel(digit == 0 ? 62 : 52 + digit, i - 9, (j - 1) % 16);
        }
        // The box spans columns left+1..left+48 and rows 163..194. Outside box rows 9..24 it is
        // the base colour alone; inside them it is the base plus the glyph pixel.
        plot(left + j, 162 + i, base + pixel);
      }
  };
  draw_box(16, 16, page_number);
  draw_box(256, 64, page_count);
  return screen;
}

}  // namespace vrk::note_document
