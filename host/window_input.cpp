/*
 * Turns SDL key events into the window's own commands and the PC's key texts: window_command picks
 * out the keys the window keeps, sdl_key_text maps non-text keys through a fixed table, and
 * push_text_keys queues the printable ASCII of text input events.
 */
#include "host/window_input.hpp"

#include <array>
#include <utility>

#include "host/pc_keys.hpp"

namespace vrk {

namespace {

// The SDL keys of the PC keys that type no text.
constexpr std::array<std::pair<SDL_Keycode, PcKey>, 25> kSdlKeys = {{
    {SDLK_ESCAPE, PcKey::escape},
    {SDLK_RETURN, PcKey::enter},
    {SDLK_KP_ENTER, PcKey::enter},
    {SDLK_BACKSPACE, PcKey::backspace},
    {SDLK_TAB, PcKey::tab},
    {SDLK_UP, PcKey::up},
    {SDLK_DOWN, PcKey::down},
    {SDLK_LEFT, PcKey::left},
    {SDLK_RIGHT, PcKey::right},
    {SDLK_HOME, PcKey::home},
    {SDLK_END, PcKey::end},
    {SDLK_PAGEUP, PcKey::page_up},
    {SDLK_PAGEDOWN, PcKey::page_down},
    {SDLK_INSERT, PcKey::insert},
    {SDLK_DELETE, PcKey::delete_key},
    {SDLK_F1, PcKey::f1},
    {SDLK_F2, PcKey::f2},
    {SDLK_F3, PcKey::f3},
    {SDLK_F4, PcKey::f4},
    {SDLK_F5, PcKey::f5},
    {SDLK_F6, PcKey::f6},
    {SDLK_F7, PcKey::f7},
    {SDLK_F8, PcKey::f8},
    {SDLK_F9, PcKey::f9},
    {SDLK_F10, PcKey::f10},
}};

}  // namespace

WindowCommand window_command(const SDL_Keysym& key) {
  const bool alt = key.mod & KMOD_ALT;
  // Full screen is tested first, and either Enter key counts with Alt held.
  if (key.sym == SDLK_F11 || (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)))
    return WindowCommand::toggle_fullscreen;
  if (key.sym == SDLK_F12) return WindowCommand::screenshot;
  if (key.sym == SDLK_F9) return WindowCommand::toggle_crt_look;
  // Any Ctrl modifier with C closes the window.
  if ((key.mod & KMOD_CTRL) && key.sym == SDLK_c) return WindowCommand::close;
  return WindowCommand::none;
}

KeyText sdl_key_text(SDL_Keycode key) {
  // A linear search where the first pair whose SDL key matches wins, so both Enter keys give the
  // same enter key.
  for (const auto& [sdl_key, pc_key_name] : kSdlKeys)
    if (sdl_key == key) return pc_key(pc_key_name).text();
  return {};
}

void push_text_keys(const char* text, KeyQueue& keys) {
  // Only bytes 32..126 pass, so every byte of a multi-byte UTF-8 character is dropped: "aé" queues
  // only "a".
  for (const char* c = text; *c; ++c)
    if (*c >= 32 && *c < 127) keys.push(KeyText(1, *c));
}

}  // namespace vrk
