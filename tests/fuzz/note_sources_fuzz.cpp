// Fuzzes the note document compiler's source reader with any text. The first
// byte picks which of a small document's sources the text replaces (the menu
// page, or one of two sections; the other sources are good), or a section of
// the readers' own document to read it as; the rest is that source. The
// compiler refuses with messages that all name the replaced file (and a line
// where one is at fault), or compiles a document whose records lie where the
// shape puts them.
#include <map>
#include <string>
#include <vector>

#include "tools/note/note_document.hpp"

using namespace vrk::note_document;

namespace {

// The menu (L = 8), then section 2 (one page, 8 slots), then section 1 (two pages).
const DocumentShape& small_shape() {
  static const DocumentShape shape = [] {
    DocumentShape made;
    made.menu_slots = 8;
    made.menu_bands = {1, 0, 4, 2, 3, 6, 0, 0, 0, 2};
    made.sections_in_file = {{2, "Two", 1, 8, 210}, {1, "One", 2, -1, 419}};
    return made;
  }();
  return shape;
}

// Reads the input's source in its document and checks the outcome; the
// messages go to `errors`.
void check_source(const uint8_t* data, size_t size, std::vector<std::string>& errors) {
  const std::string path = "fuzzed.txt";
  auto names_the_file = [&](const std::string& error) { return error.compare(0, path.size() + 1, path + ":") == 0; };

  // First bytes 0..2: a source of the small document; 3..8: a section 0..5 of the readers' document.
  const int choice = data[0] % 9;
  if (choice >= 3) {
    static SourceFile section_source{path, 0, {}};
    section_source.section = choice - 3;
    section_source.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    parse_source(section_source, reader_shape(), errors);
    for (const std::string& error : errors)
      if (!names_the_file(error)) __builtin_trap();
    return;
  }
  // One document for each choice, its good sources read once: each input
  // reads only its own source, in place of the chosen one.
  static std::map<int, SourceSection> documents[3];
  std::map<int, SourceSection>& sections = documents[choice];
  if (sections.empty()) {
    const SourceFile good[] = {{"0-menu.txt", 0, "=== menu\n1|Go\n0|\n4|1 One\n"},
                               {"1-one.txt", 1, "=== a\n2|Hello\n\n=== b\n5|ab\n"},
                               {"2-two.txt", 2, "=== only\n3|Tee\n"}};
    for (const SourceFile& source : good) sections[source.section] = parse_source(source, small_shape(), errors);
    if (!errors.empty()) __builtin_trap();
  }
  static SourceFile source{path, 0, {}};
  source.section = choice;
  source.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  sections[choice] = parse_source(source, small_shape(), errors);
  CompiledDocument compiled;
  const bool compiled_ok = compile_sections(sections, small_shape(), compiled, errors);
  sections[choice] = SourceSection{};  // freed within the input, as everything it allocated
  if (compiled_ok) {
    if (!errors.empty() || compiled.document.size() < 419 || compiled.document[0] != 8 ||
        compiled.colours.size() != 30)
      __builtin_trap();
  } else {
    if (errors.empty()) __builtin_trap();
    for (const std::string& error : errors)
      if (!names_the_file(error)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Everything an input allocates is freed before it ends: libFuzzer runs an
  // input again to look for leaks whenever it allocates more than it frees.
  // The list of messages keeps its room from input to input; the messages go.
  static std::vector<std::string> errors;
  check_source(data, size, errors);
  errors.clear();
  return 0;
}
