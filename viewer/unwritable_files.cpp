#include "viewer/unwritable_files.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "store/category.h"
#include "store/file_stream.h"
#include "store/store_config.h"

namespace tesselink {

namespace {

constexpr int kTop = 7;
constexpr int kLeft = 4;
constexpr int kRight = 75;
constexpr int kWidth = kRight - kLeft - 1;  // the interior's columns
constexpr int kMargin = 1;
constexpr int kNameRows = 3;
constexpr std::uint8_t kBorderAttr = 0x0F;  // bright white on black
constexpr std::uint8_t kTextAttr = 0x1F;    // bright white on blue
constexpr std::uint8_t kNameAttr = 0x1E;    // yellow on blue
constexpr char kTitle[] = "Files read as missing";

constexpr std::string_view kOpening = "These store files are there but cannot be written:";
constexpr std::string_view kWhy[] = {
    "By default a file that cannot be written counts as missing, as it",
    "does for the store's own programs: items show 0.00, no tax is added.",
    "tesselink -r (--read-only) reads them.",
};
constexpr std::string_view kHint = "Press any key.";
static_assert(kOpening.size() <= kWidth - 2 * kMargin);
static_assert(std::all_of(std::begin(kWhy), std::end(kWhy),
                          [](std::string_view line) { return line.size() <= kWidth - 2 * kMargin; }));

// QZ.CNF before the categories, and the categories by number: their names
// differ only in the digits, which a shorter name has fewer of.
bool storeOrder(const std::string& a, const std::string& b) {
  const bool aConfig = a == kConfigFileName;
  const bool bConfig = b == kConfigFileName;
  if (aConfig != bConfig) return aConfig;
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The names joined by ", " in rows of the window's width, at most
// kNameRows; when they do not all fit, the last row ends with how many
// were left out ("and 12 more").
std::vector<std::string> nameRows(const std::vector<std::string>& files) {
  constexpr std::size_t kRoom = kWidth - 2 * kMargin;
  constexpr std::size_t kMoreRoom = sizeof " and 99999 more" - 1;
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool lastName = i + 1 == files.size();
    const std::string piece = files[i] + (lastName ? "" : ",");
    for (;;) {
      const bool lastRow = rows.size() == kNameRows;
      // The last row keeps room for the count unless this is the last name.
      const std::size_t room = kRoom - (lastRow && !lastName ? kMoreRoom : 0);
      std::string& row = rows.back();
      if (row.size() + (row.empty() ? 0 : 1) + piece.size() <= room) break;
      if (lastRow) {
        row += (row.empty() ? "" : " ") + ("and " + std::to_string(files.size() - i) + " more");
        return rows;
      }
      rows.emplace_back();
    }
    std::string& row = rows.back();
    if (!row.empty()) row += ' ';
    row += piece;
  }
  return rows;
}

}  // namespace

std::vector<std::string> unwritableStoreFiles(const StoreFiles& files) {
  if (!files.listed()) return {};
  std::vector<const StoreFile*> named;
  for (const StoreFile& file : files.files()) {
    if (file.name == kConfigFileName || isCategoryFileName(file.name)) named.push_back(&file);
  }
  std::sort(named.begin(), named.end(),
            [](const StoreFile* a, const StoreFile* b) { return storeOrder(a->name, b->name); });
  std::vector<std::string> unwritable;
  for (const StoreFile* file : named) {
    if (readableButNotWritable(file->path.c_str())) unwritable.push_back(file->entry);
  }
  return unwritable;
}

void showUnwritableFiles(WindowToolkit& toolkit, const std::vector<std::string>& files) {
  if (files.empty()) return;
  const std::vector<std::string> names = nameRows(files);
  // The opening, the names, a blank, the reasons, a blank and the hint.
  const int rows = 1 + static_cast<int>(names.size()) + 1 + static_cast<int>(std::size(kWhy)) + 1 + 1;
  if (toolkit.openWindow(kTop, kLeft, kTop + rows + 1, kRight, kBoxDouble, kBorderAttr, kTextAttr) == 0) return;
  toolkit.setWindowTitle(kTitle, kTitleCentred, kBorderAttr);
  int row = 0;
  toolkit.printText(row++, kMargin, kTextAttr, kOpening);
  for (const std::string& line : names) toolkit.printText(row++, kMargin, kNameAttr, line);
  ++row;
  for (const std::string_view line : kWhy) toolkit.printText(row++, kMargin, kTextAttr, line);
  ++row;
  toolkit.printText(row, kMargin, kNameAttr, kHint);
  toolkit.waitForKey();
  toolkit.closeWindow();
}

}  // namespace tesselink
