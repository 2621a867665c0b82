// The web page's keys: the browser's key names (a keyboard event's `key`) as
// the PC's key texts, and the keys the page keeps for itself, as in the window
// (host/window_input.hpp). Nothing here needs a browser.
#pragma once

#include <string_view>

#include "common/keyboard.hpp"

namespace vrk {

// What the page does with a pressed key.
enum class PageKeyUse {
  none,               // nothing: the browser keeps its own meaning of the key
  typed,              // the PC key of page_key_text goes to the program
  toggle_fullscreen,  // F11, Alt+Enter
  toggle_crt_look,    // F9
};

// Modifier keys held with a key, as bits.
constexpr int kPageShift = 1;
constexpr int kPageCtrl = 2;
constexpr int kPageAlt = 4;
constexpr int kPageMeta = 8;

// The PC key a browser key name types: a printable ASCII character (the
// browser has applied Shift and the layout) types itself; Escape, Enter,
// Backspace, Tab, the cursor, editing and function keys type theirs; "" for
// any other key, and for every key held with Ctrl, Alt or Meta, which belong
// to the browser's shortcuts.
KeyText page_key_text(std::string_view key, int modifiers);

// What the page does with the key.
PageKeyUse page_key_use(std::string_view key, int modifiers);

}  // namespace vrk
