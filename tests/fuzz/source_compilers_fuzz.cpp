// Fuzzes the data tools' source readers with any text: the first byte picks
// the glyph source compiler or the text-page compiler, the rest is the
// source. Each refuses with a line within the source (0 only for an empty
// one) or compiles; a compiled font always has all 256 glyphs.
#include <algorithm>
#include <string>

#include "tools/font/font_compiler.hpp"
#include "tools/pages/page_compiler.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk::tools;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const long lines = std::count(text.begin(), text.end(), '\n') + 1;
  SourceFile source("source.txt", text);
  try {
    if (data[0] & 1) {
      compile_text_pages(source);
    } else if (compile_font(source).size() != 256 * 256) {
      __builtin_trap();
    }
  } catch (const SourceError& error) {
    if (error.line < 0 || error.line > lines + 1 || error.message.empty()) __builtin_trap();
  }
  return 0;
}
