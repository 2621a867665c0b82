/*
 * Holds one table of the PC keys that are not printable characters, each row giving the key's
 * script name, the character or scan code it types, and the terminal sequence forms that stand for
 * it. pc_key reads a row directly by the PcKey value, and a compile-time check ties that value to
 * the row's position. The pc_key_by_ lookups scan the table for a row matching one name, treating
 * 0 or an empty name as meaning no such form, so rows that lack that form are never matched.
 */
#include "host/pc_keys.hpp"

#include <algorithm>
#include <array>

namespace vrk {

namespace {

// clang-format off
constexpr std::array<PcKeyEntry, 26> kTable = {{
    // key              script   character            scan code       final tilde    console
    {PcKey::escape,     "esc",   kEscapeCharacter,    0,              0,    {0, 0},  0},
    {PcKey::enter,      "enter", kEnterCharacter,     0,              0,    {0, 0},  0},
    {PcKey::backspace,  "bs",    kBackspaceCharacter, 0,              0,    {0, 0},  0},
    {PcKey::tab,        "tab",   kTabCharacter,       0,              0,    {0, 0},  0},
    {PcKey::space,      "space", ' ',                 0,              0,    {0, 0},  0},
    {PcKey::up,         "up",    0,                   kScanUp,        'A',  {0, 0},  0},
    {PcKey::down,       "down",  0,                   kScanDown,      'B',  {0, 0},  0},
    {PcKey::left,       "left",  0,                   kScanLeft,      'D',  {0, 0},  0},
    {PcKey::right,      "right", 0,                   kScanRight,     'C',  {0, 0},  0},
    {PcKey::home,       "home",  0,                   kScanHome,      'H',  {1, 7},  0},
    {PcKey::end,        "end",   0,                   kScanEnd,       'F',  {4, 8},  0},
    {PcKey::page_up,    "pgup",  0,                   kScanPageUp,    0,    {5, 0},  0},
    {PcKey::page_down,  "pgdn",  0,                   kScanPageDown,  0,    {6, 0},  0},
    {PcKey::insert,     "ins",   0,                   kScanInsert,    0,    {2, 0},  0},
    {PcKey::delete_key, "del",   0,                   kScanDelete,    0,    {3, 0},  0},
    // F1..F5 are ESC [ 11..15 ~ and F6..F10 ESC [ 17..21 ~ (16 was never used).
    {PcKey::f1,         "f1",    0,                   kScanF1,        'P',  {11, 0}, 'A'},
    {PcKey::f2,         "f2",    0,                   kScanF1 + 1,    'Q',  {12, 0}, 'B'},
    {PcKey::f3,         "f3",    0,                   kScanF1 + 2,    'R',  {13, 0}, 'C'},
    {PcKey::f4,         "f4",    0,                   kScanF1 + 3,    'S',  {14, 0}, 'D'},
    {PcKey::f5,         "f5",    0,                   kScanF1 + 4,    0,    {15, 0}, 'E'},
    {PcKey::f6,         "f6",    0,                   kScanF1 + 5,    0,    {17, 0}, 0},
    {PcKey::f7,         "f7",    0,                   kScanF1 + 6,    0,    {18, 0}, 0},
    {PcKey::f8,         "f8",    0,                   kScanF1 + 7,    0,    {19, 0}, 0},
    {PcKey::f9,         "f9",    0,                   kScanF1 + 8,    0,    {20, 0}, 0},
    {PcKey::f10,        "f10",   0,                   kScanF10,       0,    {21, 0}, 0},
    {PcKey::shift_tab,  "",      0,                   kScanShiftTab,  'Z',  {0, 0},  0},
}};
// clang-format on

constexpr bool table_follows_the_enum() {
  // Each row's key must equal its position; for example, kTable[5] must hold PcKey::up, whose
  // value is 5.
  for (size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<size_t>(kTable[i].key) != i) return false;
  return true;
}
// Adding, dropping or reordering a row without the enum breaks the build, because pc_key would
// otherwise return the row of another key.
static_assert(table_follows_the_enum(), "pc_key() indexes the table by PcKey");

template <typename Matches>
std::optional<PcKey> find_key(Matches matches) {
  // Returns the first matching row. The shown table has no duplicates in any column, so that row
  // is also the only match.
  const auto found = std::find_if(kTable.begin(), kTable.end(), matches);
  if (found == kTable.end()) return std::nullopt;
  return found->key;
}

}  // namespace

// For example, kScanUp (72) gives the two-element text {0, 72}.
KeyText extended_key(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

std::span<const PcKeyEntry> pc_key_table() { return kTable; }

// The value of key is used directly as the index, which the static_assert above keeps correct.
const PcKeyEntry& pc_key(PcKey key) { return kTable[static_cast<size_t>(key)]; }

std::optional<PcKey> pc_key_by_script_name(std::string_view name) {
  // An empty name is refused because shift_tab's script name is empty, and "{}" would otherwise
  // find shift_tab.
  if (name.empty()) return std::nullopt;
  return find_key([name](const PcKeyEntry& entry) { return entry.script_name == name; });
}

std::optional<PcKey> pc_key_by_final_letter(char letter) {
  // Rows without a final letter store 0, so a 0 letter would otherwise match escape, the first
  // row.
  if (letter == 0) return std::nullopt;
  return find_key([letter](const PcKeyEntry& entry) { return entry.final_letter == letter; });
}

// The second tilde number is 0 where a key has only one form. Home answers to both 1 and 7, and
// End answers to both 4 and 8.
std::optional<PcKey> pc_key_by_tilde_number(int number) {
  if (number == 0) return std::nullopt;
  return find_key([number](const PcKeyEntry& entry) {
    return entry.tilde_numbers[0] == number || entry.tilde_numbers[1] == number;
  });
}

std::optional<PcKey> pc_key_by_console_letter(char letter) {
  if (letter == 0) return std::nullopt;
  return find_key([letter](const PcKeyEntry& entry) { return entry.console_letter == letter; });
}

std::optional<PcKey> pc_key_by_text(const KeyText& text) {
  // A single non-zero byte is matched by character: 27 gives escape and " " gives space, while "a"
  // gives nothing.
  if (text.size() == 1 && text[0] != 0)
    return find_key([character = text[0]](const PcKeyEntry& entry) { return entry.character == character; });
  // Code 0 followed by a scan code matches only rows of extended keys, so {0, 72} gives up. The
  // unsigned cast keeps scan codes in 0..255.
  if (text.size() == 2 && text[0] == 0)
    return find_key([scan_code = static_cast<unsigned char>(text[1])](const PcKeyEntry& entry) {
      return entry.character == 0 && entry.scan_code == scan_code;
    });
  // Any other length, and a lone 0 byte, matches nothing.
  return std::nullopt;
}

}  // namespace vrk
