// The web page's keys: the browser's key names give the PC's key texts as the
// window's keys do, shortcuts stay the browser's, and the page's own keys.
#include "host/page_keys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vrk {
namespace {

KeyText extended(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

struct PageKeyCase {
  const char* key;
  int modifiers;
  KeyText text;
  PageKeyUse use;
};

TEST(PageKeys, BrowserKeyNamesTypeThePcKeys) {
  const PageKeyCase cases[] = {
      {"a", 0, "a", PageKeyUse::typed},
      {"A", kPageShift, "A", PageKeyUse::typed},
      {"0", 0, "0", PageKeyUse::typed},
      {" ", 0, " ", PageKeyUse::typed},
      {",", 0, ",", PageKeyUse::typed},
      {"~", kPageShift, "~", PageKeyUse::typed},
      {"Escape", 0, "\x1b", PageKeyUse::typed},
      {"Enter", 0, "\r", PageKeyUse::typed},
      {"Backspace", 0, "\b", PageKeyUse::typed},
      {"Tab", 0, "\t", PageKeyUse::typed},
      {"ArrowUp", 0, extended(72), PageKeyUse::typed},
      {"ArrowDown", 0, extended(80), PageKeyUse::typed},
      {"ArrowLeft", 0, extended(75), PageKeyUse::typed},
      {"ArrowRight", 0, extended(77), PageKeyUse::typed},
      {"Home", 0, extended(71), PageKeyUse::typed},
      {"End", 0, extended(79), PageKeyUse::typed},
      {"PageUp", 0, extended(73), PageKeyUse::typed},
      {"PageDown", 0, extended(81), PageKeyUse::typed},
      {"Insert", 0, extended(82), PageKeyUse::typed},
      {"Delete", 0, extended(83), PageKeyUse::typed},
      {"F1", 0, extended(59), PageKeyUse::typed},
      {"F10", 0, extended(68), PageKeyUse::typed},
      // The page's own keys, as in the window.
      {"F9", 0, extended(67), PageKeyUse::toggle_crt_look},
      {"F11", 0, "", PageKeyUse::toggle_fullscreen},
      {"Enter", kPageAlt, "", PageKeyUse::toggle_fullscreen},
      // The browser's shortcuts, and keys the PC has no key for.
      {"r", kPageCtrl, "", PageKeyUse::none},
      {"c", kPageMeta, "", PageKeyUse::none},
      {"ArrowLeft", kPageAlt, "", PageKeyUse::none},
      {"F12", 0, "", PageKeyUse::none},
      {"Shift", kPageShift, "", PageKeyUse::none},
      {"\xc3\xa9", 0, "", PageKeyUse::none},  // é: no PC key in the programs' character set
      {"Dead", 0, "", PageKeyUse::none},
  };
  for (const PageKeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " with modifiers " + std::to_string(c.modifiers));
    EXPECT_EQ(page_key_text(c.key, c.modifiers), c.text);
    EXPECT_EQ(page_key_use(c.key, c.modifiers), c.use);
  }
}

}  // namespace
}  // namespace vrk
