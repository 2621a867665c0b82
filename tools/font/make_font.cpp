// make_font SOURCE OUTPUT: compiles the glyph source into fonts16a.fnt
// (tools/font/font_compiler.hpp describes the source).
#include "tools/font/font_compiler.hpp"

int main(int argc, char** argv) {
  return vrk::tools::run_compiler(argc, argv, "usage: make_font SOURCE OUTPUT", vrk::tools::compile_font);
}
