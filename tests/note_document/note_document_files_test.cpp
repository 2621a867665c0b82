// The note document as built from data/note/: the pages the readers reach
// through their fixed section table, read straight from the bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/test_support.hpp"
#include "tools/note/note_document.hpp"

namespace vrk::note_document {
namespace {

// A file that cannot be opened gives an empty vector, which the size checks below then report.
std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The section table compiled into both readers, in file order.
struct ReaderSection {
  int number;
  long first_position;
  int page_count;
};
// Section 4 lies before section 3 in the file, so the table is walked in this order. The menu with
// L = 36 ends at byte 1 + 36 + 200 = 237, which is why section 1 begins at 238.
constexpr ReaderSection kFileOrder[] = {
    {1, 238, 7}, {2, 1878, 66}, {4, 17134, 426}, {3, 115333, 246}, {5, 172259, 248}};

TEST(NoteDocumentFiles, EverySectionLiesAtItsPositionWithinTheReadersLimits) {
  const std::string document_path = std::string(vrk::testing::kDataDir) + "/vrknote.dat";
  // The document file exists only once every section has a source, so its absence skips the test
  // instead of failing it.
  if (!std::filesystem::exists(document_path)) GTEST_SKIP() << "vrknote.dat is not built (the document is incomplete)";
  const std::vector<uint8_t> document = read_bytes(document_path);
  const std::vector<uint8_t> colours = read_bytes(std::string(vrk::testing::kDataDir) + "/tcolours.dat");

  // Checks the record at 1-based `position` and returns where the next begins.
  auto check_record = [&](long position, const std::string& which) -> long {
    const long size = static_cast<long>(document.size());
    EXPECT_LE(position, size) << which;
    // Returning one past the end makes every later position check fail without reading outside the
    // vector.
    if (position > size) return size + 1;
    // Byte one of a record is its slot count L. The L slot codes follow it, then the 200 cells.
    const int slots = document[static_cast<size_t>(position - 1)];
    EXPECT_GE(slots, 1) << which;
    EXPECT_LE(slots, kMaxSlots) << which;
    EXPECT_LE(position + slots + 200, size) << which << " runs past the end";
    if (position + slots + 200 > size) return size + 1;
    // This 0-based index is the byte after L, which holds slot 1.
    EXPECT_EQ(document[static_cast<size_t>(position)], 0) << which << ": slot 1 must be the blank glyph";
    for (int s = 1; s <= slots; ++s) EXPECT_LE(document[static_cast<size_t>(position - 1 + s)], kMaxGlyphCode) << which;
    for (int cell = 0; cell < kRows * kRowCells; ++cell) {
      // Each cell names a slot of its own record by 1-based index, so it must lie in 1..L.
      const int value = document[static_cast<size_t>(position + slots + cell)];
      EXPECT_TRUE(value >= 1 && value <= slots) << which << ", cell " << cell + 1 << " = " << value;
    }
    return position + slots + kRecordOverhead;
  };

  ASSERT_GE(document.size(), 1u);
  EXPECT_EQ(document[0], 36);
  long position = check_record(1, "menu");
  for (const ReaderSection& section : kFileOrder) {
    EXPECT_EQ(position, section.first_position) << "section " << section.number << " does not begin at its position";
    // Resetting to the table's position keeps one misplaced section from shifting every later
    // check.
    position = section.first_position;
    for (int page = 1; page <= section.page_count; ++page)
      position = check_record(position, "section " + std::to_string(section.number) + " page " + std::to_string(page));
  }
  EXPECT_EQ(position, static_cast<long>(document.size()) + 1) << "bytes after the last page of section 5";

  // This is ten colour bytes per page for the 7 + 66 + 426 + 246 + 248 = 993 pages in the table.
  EXPECT_EQ(colours.size(), 9930u);
  for (size_t i = 0; i < colours.size(); ++i) EXPECT_LE(colours[i], kMaxBand) << "tcolours.dat byte " << i + 1;

  // The built files are what the sources compile to now.
  std::vector<std::string> errors;
  CompiledDocument compiled;
  ASSERT_TRUE(compile_document(read_source_folder(std::string(vrk::testing::kSourceDir) + "/data/note", reader_shape(), errors),
                               reader_shape(), compiled, errors));
  EXPECT_TRUE(compiled.document == document) << "vrknote.dat is older than data/note/";
  EXPECT_TRUE(compiled.colours == colours) << "tcolours.dat is older than data/note/";
}

// The menu and Help pages, whichever other sections exist yet.
TEST(NoteDocumentFiles, MenuAndHelpSourcesFitTheirRecords) {
  const std::string folder = std::string(vrk::testing::kSourceDir) + "/data/note";
  std::vector<std::string> errors;
  for (const SourceFile& source : read_source_folder(folder, reader_shape(), errors)) {
    // Only the menu (section 0) and Help (section 1) are checked here.
    if (source.section > 1) continue;
    const SourceSection section = parse_source(source, reader_shape(), errors);
    int slots = 0;
    for (const SourcePage& page : section.pages) slots += encode_page(page).used_slots;
    // 233 is what Help's span from 238 to 1878 leaves for slot codes over its seven pages (1640 −
    // 7 × 201).
    EXPECT_LE(slots, source.section == 0 ? 36 : 233) << source.path;
  }
  // Read and parse errors are reported after the loop, so every one of them is listed.
  for (const std::string& error : errors) ADD_FAILURE() << error;
}

}  // namespace
}  // namespace vrk::note_document
