// The PC keys beyond the printable characters, in one table with every name
// the hosts give them: the key scripts' {names}, the terminal's escape
// sequences and (in host/window_input.cpp) the window's SDL keys all lead here.
//
// A printable character types itself. Escape, Enter, Backspace and Tab type
// their control character. The cursor, editing and function keys are extended
// keys: the programs get code 0, then the key's PC scan code.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "common/keyboard.hpp"

namespace vrk {

// The characters the PC's control keys type.
constexpr char kEscapeCharacter = 27;
constexpr char kEnterCharacter = 13;
constexpr char kBackspaceCharacter = 8;
constexpr char kTabCharacter = 9;

// The PC scan codes of the extended keys.
constexpr int kScanShiftTab = 15;
constexpr int kScanF1 = 59;  // F1..F10 are 59..68
constexpr int kScanF10 = 68;
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPageUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPageDown = 81;
constexpr int kScanInsert = 82;
constexpr int kScanDelete = 83;

// An extended key as the programs see it: code 0, then the scan code.
KeyText extended_key(int scan_code);

// clang-format off
enum class PcKey {
  escape, enter, backspace, tab, space,
  up, down, left, right, home, end, page_up, page_down, insert, delete_key,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
  shift_tab,
};
// clang-format on

// One key and the names the hosts know it by.
struct PcKeyEntry {
  PcKey key;
  // In a key script, "{name}"; empty for a key the scripts cannot type.
  std::string_view script_name;
  // The character the key types, or 0 for an extended key ...
  char character;
  // ... whose scan code this is.
  int scan_code;
  // The terminal's escape sequences for the key (modifier parameters are
  // ignored); 0 where the key has no such form:
  char final_letter;     // ESC [ ... letter, and ESC O letter
  int tilde_numbers[2];  // ESC [ number ~
  char console_letter;   // ESC [ [ letter (the Linux console's F1..F5)

  KeyText text() const { return character ? KeyText(1, character) : extended_key(scan_code); }
};

// Every key of the table, in the order of PcKey.
std::span<const PcKeyEntry> pc_key_table();
const PcKeyEntry& pc_key(PcKey key);

// The key a name of the scripts, a terminal sequence's final letter, its
// number before "~" or a console letter stands for; nothing when none does.
std::optional<PcKey> pc_key_by_script_name(std::string_view name);
std::optional<PcKey> pc_key_by_final_letter(char letter);
std::optional<PcKey> pc_key_by_tilde_number(int number);
std::optional<PcKey> pc_key_by_console_letter(char letter);
// The key of the table that types `text`; nothing when none does (a
// printable character other than space types itself).
std::optional<PcKey> pc_key_by_text(const KeyText& text);

}  // namespace vrk
