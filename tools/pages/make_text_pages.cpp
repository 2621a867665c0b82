// make_text_pages SOURCE OUTPUT: compiles a text-page source into its binary
// records (tools/pages/page_compiler.hpp describes the source).
#include "tools/pages/page_compiler.hpp"

int main(int argc, char** argv) {
  return vrk::tools::run_compiler(argc, argv, "usage: make_text_pages SOURCE OUTPUT", vrk::tools::compile_text_pages);
}
