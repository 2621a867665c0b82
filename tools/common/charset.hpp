// Which character each glyph code of fonts16a.fnt stands for. The font
// renderer, the text-page compiler and the previews share this one table.
//   0 blank; 1-26 A-Z; 27-52 a-z; 53-61 1-9; 62 0 (the note viewers' digits);
//   63-94 punctuation; 95-126 decorative symbols; nothing above 126.
#pragma once

#include <string>
#include <vector>

namespace vrk::tools {

// Holds one glyph of the font: `code` is the glyph's index in the compiled file, and `character`
// is the Unicode code point it draws.
struct FontCharacter {
  int code;
  char32_t character;
  const char* name;  // what the glyph source calls a symbol (nullptr for letters)
};

inline const std::vector<FontCharacter>& font_characters() {
  // The table is built once on first call and then shared. Codes follow from push order, so
  // inserting an entry shifts every later code, and compiled glyphs would then stand for other
  // characters.
  static const std::vector<FontCharacter> table = [] {
    std::vector<FontCharacter> list;
    for (int i = 0; i < 26; ++i) list.push_back({1 + i, static_cast<char32_t>('A' + i), nullptr});
    for (int i = 0; i < 26; ++i) list.push_back({27 + i, static_cast<char32_t>('a' + i), nullptr});
    for (int i = 0; i < 9; ++i) list.push_back({53 + i, static_cast<char32_t>('1' + i), nullptr});
    list.push_back({62, U'0', nullptr});
    // These 32 characters take codes 63 to 94 in string order, so '.' is 63 and the backslash is
    // 94.
    const std::string punctuation = ".,:;!?'\"-()/+=*&%#@<>_[]$~^|{}`\\";
    for (size_t i = 0; i < punctuation.size(); ++i)
      list.push_back({63 + static_cast<int>(i), static_cast<char32_t>(punctuation[i]), nullptr});
    // Another 32 symbols take codes 95 to 126, with the heart at 95 and the twelve-pointed star at
    // 126. Each name is printed after the character in the glyph source's block heading.
    const std::vector<std::pair<char32_t, const char*>> symbols = {
        {U'\u2665', "heart"},
        {U'\u2605', "star"},
        {U'\u2666', "diamond"},
        {U'\u2660', "spade"},
        {U'\u2663', "club"},
        {U'\u266A', "note"},
        {U'\u266B', "two notes"},
        {U'\u263B', "smiley"},
        {U'\u2600', "sun"},
        {U'\u263E', "moon"},
        {U'\u2190', "arrow left"},
        {U'\u2192', "arrow right"},
        {U'\u2191', "arrow up"},
        {U'\u2193', "arrow down"},
        {U'\u2726', "sparkle"},
        {U'\u273F', "flower"},
        {U'\u2744', "snowflake"},
        {U'\u2602', "umbrella"},
        {U'\u262F', "yin yang"},
        {U'\u26A1', "lightning"},
        {U'\u2736', "six-pointed star"},
        {U'\u25CF', "disc"},
        {U'\u25A0', "square"},
        {U'\u25B2', "triangle up"},
        {U'\u25BC', "triangle down"},
        {U'\u25C6', "lozenge"},
        {U'\u2620', "skull"},
        {U'\u2708', "aeroplane"},
        {U'\u260E', "telephone"},
        {U'\u2713', "tick"},
        {U'\u221E', "infinity"},
        {U'\u2739', "twelve-pointed star"},
    };
    for (size_t i = 0; i < symbols.size(); ++i)
      list.push_back({95 + static_cast<int>(i), symbols[i].first, symbols[i].second});
    return list;
  }();
  return table;
}

// The glyph code of a character, or -1 when the font has none for it.
inline int glyph_code_of(char32_t character) {
  // Searches linearly over the 126 entries; code 0 has no entry, so a space, like any unlisted
  // character, gives -1.
  for (const FontCharacter& entry : font_characters())
    if (entry.character == character) return entry.code;
  return -1;
}

// Picks 1 to 4 bytes by range. For example, U+2665 lies below 0x10000 and gives E2 99 A5:
// 0xE0|0x2, then 0x80|0x19, then 0x80|0x25.
inline std::string to_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Decodes UTF-8 text into code points; false when the text is not valid UTF-8.
inline bool from_utf8(const std::string& text, std::u32string& out) {
  // On false, `out` keeps whatever code points were decoded before the bad byte.
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the count of continuation bytes; a stray continuation byte
    // (10xxxxxx) or a lead of 0xF8 and above gives -1.
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // Refuses a sequence whose continuation bytes would run past the end of the text.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return false;
    // 0x3F >> extra keeps 5, 4 or 3 payload bits of the lead. For C3 A9: 0xC3 & 0x1F = 3, then (3
    // << 6) | 0x29 = 0xE9.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    out += c;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

}  // namespace vrk::tools
