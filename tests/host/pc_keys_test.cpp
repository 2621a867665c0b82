// The PC key table: for every key, its name in a key script, its SDL keys in
// the window and the bytes a terminal sends for it all give the key text the
// PC gives. The expected texts are written out here, from the PC's codes.
#include "host/pc_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "host/key_script.hpp"
#include "host/terminal_keys.hpp"
#include "host/window_input.hpp"

namespace vrk {
namespace {

KeyText extended(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

struct KeyCase {
  std::string name;                   // the test's name; the script name where the key has one
  std::string script_name;            // "" for a key the scripts cannot name
  std::vector<SDL_Keycode> sdl_keys;  // the window's keys for it
  std::vector<std::string> terminal;  // every byte sequence a terminal sends for it
  KeyText text;                       // what the PC gives the program
  bool window_keeps = false;          // the window takes the key for itself
  bool text_input = false;            // the window gets it as text input
};

void PrintTo(const KeyCase& key, std::ostream* out) { *out << key.name; }

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> cases = {
      {"esc", "esc", {SDLK_ESCAPE}, {"\x1b"}, "\x1b"},
      {"enter", "enter", {SDLK_RETURN, SDLK_KP_ENTER}, {"\r", "\n"}, "\r"},
      {"bs", "bs", {SDLK_BACKSPACE}, {"\x7f", "\b"}, "\b"},
      {"tab", "tab", {SDLK_TAB}, {"\t"}, "\t"},
      {"space", "space", {}, {" "}, " ", false, true},
      {"up", "up", {SDLK_UP}, {"\x1b[A", "\x1bOA", "\x1b[1;5A"}, extended(72)},
      {"down", "down", {SDLK_DOWN}, {"\x1b[B", "\x1bOB"}, extended(80)},
      {"left", "left", {SDLK_LEFT}, {"\x1b[D", "\x1bOD"}, extended(75)},
      {"right", "right", {SDLK_RIGHT}, {"\x1b[C", "\x1bOC"}, extended(77)},
      {"home", "home", {SDLK_HOME}, {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}, extended(71)},
      {"end", "end", {SDLK_END}, {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}, extended(79)},
      {"pgup", "pgup", {SDLK_PAGEUP}, {"\x1b[5~"}, extended(73)},
      {"pgdn", "pgdn", {SDLK_PAGEDOWN}, {"\x1b[6~"}, extended(81)},
      {"ins", "ins", {SDLK_INSERT}, {"\x1b[2~"}, extended(82)},
      {"del", "del", {SDLK_DELETE}, {"\x1b[3~"}, extended(83)},
      {"f1", "f1", {SDLK_F1}, {"\x1bOP", "\x1b[1;2P", "\x1b[11~", "\x1b[[A"}, extended(59)},
      {"f2", "f2", {SDLK_F2}, {"\x1bOQ", "\x1b[12~", "\x1b[[B"}, extended(60)},
      {"f3", "f3", {SDLK_F3}, {"\x1bOR", "\x1b[13~", "\x1b[[C"}, extended(61)},
      {"f4", "f4", {SDLK_F4}, {"\x1bOS", "\x1b[14~", "\x1b[[D"}, extended(62)},
      {"f5", "f5", {SDLK_F5}, {"\x1b[15~", "\x1b[[E"}, extended(63)},
      {"f6", "f6", {SDLK_F6}, {"\x1b[17~"}, extended(64)},
      {"f7", "f7", {SDLK_F7}, {"\x1b[18~"}, extended(65)},
      {"f8", "f8", {SDLK_F8}, {"\x1b[19~"}, extended(66)},
      {"f9", "f9", {SDLK_F9}, {"\x1b[20~"}, extended(67), true},  // F9 toggles the window's CRT look
      {"f10", "f10", {SDLK_F10}, {"\x1b[21~"}, extended(68)},
      // Only terminals tell Shift+Tab from Tab; the window gives Tab for both.
      {"shift_tab", "", {}, {"\x1b[Z"}, extended(15)},
  };
  return cases;
}

std::vector<KeyText> decode(const std::string& bytes) {
  terminal::KeyDecoder decoder;
  const auto start = terminal::Clock::now();
  decoder.feed(bytes, start);
  decoder.settle(start + terminal::kEscapeTimeout);
  const auto keys = decoder.take_keys();
  return {keys.begin(), keys.end()};
}

class EveryName : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EveryName, GivesThePcKeyText) {
  const KeyCase& key = GetParam();
  if (!key.script_name.empty()) {
    const auto parsed = parse_key_script("{" + key.script_name + "}");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].key, key.text) << "script name";
    EXPECT_EQ(format_key_script(parsed), "@0 {" + key.script_name + "}");
  }
  for (SDL_Keycode sdl_key : key.sdl_keys) {
    EXPECT_EQ(sdl_key_text(sdl_key), key.text) << "SDL key " << SDL_GetKeyName(sdl_key);
    const SDL_Keysym pressed{SDL_SCANCODE_UNKNOWN, sdl_key, KMOD_NONE, 0};
    EXPECT_EQ(window_command(pressed) != WindowCommand::none, key.window_keeps) << SDL_GetKeyName(sdl_key);
  }
  if (key.text_input) {
    KeyQueue typed;
    push_text_keys(key.text.c_str(), typed);
    EXPECT_EQ(typed.pop(), key.text) << "text input";
  }
  for (const std::string& bytes : key.terminal)
    EXPECT_EQ(decode(bytes), std::vector<KeyText>{key.text}) << "terminal " << ::testing::PrintToString(bytes);
}

INSTANTIATE_TEST_SUITE_P(PcKeys, EveryName, ::testing::ValuesIn(key_cases()),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// Each key of the table is one of the cases above, under the same script
// name, and is the key found for the text it types.
TEST(PcKeys, TheTableHoldsTheKeysAboveAndNoOthers) {
  const auto table = pc_key_table();
  ASSERT_EQ(table.size(), key_cases().size());
  for (const PcKeyEntry& entry : table) {
    const auto found = std::find_if(key_cases().begin(), key_cases().end(),
                                    [&](const KeyCase& key) { return key.text == entry.text(); });
    ASSERT_NE(found, key_cases().end()) << ::testing::PrintToString(entry.text());
    EXPECT_EQ(found->script_name, entry.script_name);
    EXPECT_EQ(pc_key_by_text(entry.text()), entry.key) << "the key that types its text";
  }
  EXPECT_EQ(pc_key_by_text("x"), std::nullopt);
  EXPECT_EQ(pc_key_by_text(KeyText{}), std::nullopt);
}

}  // namespace
}  // namespace vrk
