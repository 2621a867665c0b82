// The window host's keys: SDL's key events as the PC's key texts, and the keys
// the window keeps for itself (which never reach the program).
#pragma once

#include <SDL.h>

#include "common/keyboard.hpp"

namespace vrk {

// What a key of the window's own does.
enum class WindowCommand {
  none,               // not a window key: it goes to the program
  toggle_fullscreen,  // F11, Alt+Enter
  screenshot,         // F12
  toggle_crt_look,    // F9
  close,              // Ctrl+C
};

WindowCommand window_command(const SDL_Keysym& key);

// The PC key of a pressed key that types no text (Escape, Enter, Backspace,
// Tab, the cursor, editing and function keys); "" for any other. Printable
// characters arrive as text input instead, with the desktop's layout and Shift.
KeyText sdl_key_text(SDL_Keycode key);

// Puts the keys of a text input event into the queue: its printable ASCII
// characters, one key each (other characters have no PC key).
void push_text_keys(const char* text, KeyQueue& keys);

}  // namespace vrk
