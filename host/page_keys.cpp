/*
 * Maps a browser key name and its modifier bits to the PC key text a program receives, and decides
 * which keys the page keeps for itself. page_key_use checks the page's own keys first and
 * otherwise asks page_key_text, so a key counts as typed only when it has a text.
 */
#include "host/page_keys.hpp"

#include <array>
#include <utility>

#include "host/pc_keys.hpp"

namespace vrk {

namespace {

// The browser's names of the PC keys that type no printable character.
constexpr std::array<std::pair<std::string_view, PcKey>, 24> kPageKeys = {{
    {"Escape", PcKey::escape},
    {"Enter", PcKey::enter},
    {"Backspace", PcKey::backspace},
    {"Tab", PcKey::tab},
    {"ArrowUp", PcKey::up},
    {"ArrowDown", PcKey::down},
    {"ArrowLeft", PcKey::left},
    {"ArrowRight", PcKey::right},
    {"Home", PcKey::home},
    {"End", PcKey::end},
    {"PageUp", PcKey::page_up},
    {"PageDown", PcKey::page_down},
    {"Insert", PcKey::insert},
    {"Delete", PcKey::delete_key},
    {"F1", PcKey::f1},
    {"F2", PcKey::f2},
    {"F3", PcKey::f3},
    {"F4", PcKey::f4},
    {"F5", PcKey::f5},
    {"F6", PcKey::f6},
    {"F7", PcKey::f7},
    {"F8", PcKey::f8},
    {"F9", PcKey::f9},
    {"F10", PcKey::f10},
}};

// Shift is left out because the browser has already applied it to the key name.
constexpr int kShortcutModifiers = kPageCtrl | kPageAlt | kPageMeta;

}  // namespace

KeyText page_key_text(std::string_view key, int modifiers) {
  if (modifiers & kShortcutModifiers) return {};
  // A one-character name in 32..126, such as "a" or " ", types itself; longer names such as
  // "Enter" go to the table.
  if (key.size() == 1 && key[0] >= 32 && key[0] < 127) return KeyText(1, key[0]);
  for (const auto& [name, pc_key_name] : kPageKeys)
    if (name == key) return pc_key(pc_key_name).text();
  return {};
}

PageKeyUse page_key_use(std::string_view key, int modifiers) {
  if (key == "F11" || ((modifiers & kPageAlt) && key == "Enter")) return PageKeyUse::toggle_fullscreen;
  // Plain F9 is kept by the page even though the table gives it a text; Ctrl+F9 falls through and
  // gets none.
  if (key == "F9" && !(modifiers & kShortcutModifiers)) return PageKeyUse::toggle_crt_look;
  return page_key_text(key, modifiers).empty() ? PageKeyUse::none : PageKeyUse::typed;
}

}  // namespace vrk
