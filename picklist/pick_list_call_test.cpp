#include "picklist/pick_list_call.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "picklist/pick_list.h"
#include "screen/headless_backend.h"
#include "testing/recording_backend.h"
#include "testing/toolkit_test_access.h"

namespace tesselink {

void PrintTo(const PickChosen& chosen, std::ostream* out) { *out << "chosen " << chosen.index; }
void PrintTo(const PickLeft& left, std::ostream* out) { *out << "left with 0x" << std::hex << left.key; }
void PrintTo(const PickNotOpened& notOpened, std::ostream* out) {
  *out << "not opened, code " << static_cast<int>(notOpened.code);
}

namespace {

constexpr KeyCode kKeyCtrlG = 0x2207;
constexpr KeyCode kKeyF5 = 0x3F00;
constexpr KeyCode kEarlier = 0x4900;  // lastKey of an earlier call

// The invoice list's window: screen rows 9 to 17 over 75 columns, no border.
constexpr PickListWindow kInvoiceList{9, 3, 17, 77, kBoxNone, 0x31, 0x31, 0x0E};
// A framed window sized to the longest entry.
constexpr PickListWindow kSized{2, 10, 12, -1, kBoxSingle, 0x3F, 0x70, 0x0E};

constexpr KeyCode charKey(unsigned char ch) { return ch; }

// The invoice list's slots: one string per line, the rest empty.
std::vector<std::string> slots(std::vector<std::string> lines, std::size_t slotCount = 51) {
  lines.resize(slotCount);
  return lines;
}

// count texts " 1 Entry 0", " 2 Entry 1", ..., padded with '.' to width.
std::vector<std::string> numbered(int count, std::size_t width) {
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string text = " " + std::to_string(i % 9 + 1) + " Entry " + std::to_string(i);
    text.resize(width, '.');
    texts.push_back(text);
  }
  return texts;
}

// What one call did: its result, what it left behind, and every screen it
// showed with the cells written up to it.
struct Call {
  std::int16_t coreResult = 0;  // for the core's calls
  PickResult result;
  KeyCode lastKey = 0;
  std::uint16_t toolkitError = 0;
  int opened = 0;  // onOpen calls
  int keysRead = 0;
  std::vector<ScreenBuffer> screens;
  std::vector<std::uint64_t> cellWrites;  // counted from the call's start
};

class PickEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.toolkit = &toolkit;
    // A screen full of text beneath the list, so that a cell it does not
    // give back shows.
    toolkit.openWindow(0, 0, 24, 79, kBoxDouble, 0x1F, 0x1F);
    for (int row = 0; row < 23; ++row) {
      for (int column = 0; column < 78; ++column) {
        toolkit.printChar(row, column, static_cast<std::uint8_t>(0x10 + row % 7),
                          static_cast<std::uint8_t>('!' + (row * 5 + column) % 90));
      }
    }
  }

  // Calls pickEntry with `keys` to come and checks that it gave the screen
  // and the windows back.
  Call runFace(const PickListWindow& window, std::span<const std::string> entries, std::int16_t initial,
               const std::vector<KeyCode>& keys, std::span<const KeyCode> named = {}) {
    Call call;
    record(call, keys, [&] {
      call.result = pickEntry(
          toolkit, lastKey, window, entries, initial, [&] { ++call.opened; }, named);
    });
    return call;
  }

  // The same through the 16-bit core, on the texts the face should list.
  Call runCore(const PickListWindow& window, const std::vector<std::string>& texts, std::int16_t initial,
               const std::vector<KeyCode>& keys, std::span<const KeyCode> named = {}) {
    std::vector<const char*> items;
    for (const std::string& text : texts) items.push_back(text.c_str());
    items.push_back(nullptr);
    Call call;
    record(call, keys, [&] {
      call.coreResult = pickList(
          toolkit, lastKey, window.top, window.left, window.bottom, window.right, window.boxType, window.borderAttr,
          window.windowAttr, window.barAttr, items.data(), initial, [&] { ++call.opened; }, named);
    });
    return call;
  }

  void record(Call& call, const std::vector<KeyCode>& keys, const std::function<void()>& pick) {
    const ScreenBuffer before = toolkit.screen();
    const int windows = toolkit.windowCount();
    const int keysBefore = backend.keysRead();
    const std::uint64_t writesBefore = toolkit.cellWrites();
    backend.clearRecord();
    backend.pushKeys(keys);
    pick();
    EXPECT_TRUE(toolkit.screen() == before);
    EXPECT_EQ(toolkit.windowCount(), windows);
    call.lastKey = lastKey;
    call.toolkitError = toolkit.toolkitError();
    call.keysRead = backend.keysRead() - keysBefore;
    call.screens = backend.screens;
    for (const std::uint64_t writes : backend.cellWrites) {
      call.cellWrites.push_back(writes - writesBefore);
    }
  }

  // Runs the face on `entries` and the core on `listed`, from the same
  // screen with the same keys, and expects the same call: every screen and
  // cell count, the key the call ended on, lastKey, toolkitError.
  Call expectSameAsCore(const PickListWindow& window, std::span<const std::string> entries,
                        const std::vector<std::string>& listed, std::int16_t initial, const std::vector<KeyCode>& keys,
                        std::span<const KeyCode> named = {}) {
    lastKey = kEarlier;
    const Call core = runCore(window, listed, initial, keys, named);
    lastKey = kEarlier;
    const Call face = runFace(window, entries, initial, keys, named);
    EXPECT_EQ(face.lastKey, core.lastKey);
    EXPECT_EQ(face.toolkitError, core.toolkitError);
    EXPECT_EQ(face.opened, core.opened);
    EXPECT_EQ(face.keysRead, core.keysRead);
    EXPECT_EQ(face.cellWrites, core.cellWrites);
    EXPECT_EQ(face.screens.size(), core.screens.size());
    for (std::size_t k = 0; k < face.screens.size() && k < core.screens.size(); ++k) {
      EXPECT_TRUE(face.screens[k] == core.screens[k]) << "screen " << k;
    }
    if (core.coreResult >= 0) {
      EXPECT_EQ(face.result, PickResult(PickChosen{core.coreResult}));
    } else if (core.opened > 0) {
      EXPECT_EQ(face.result, PickResult(PickLeft{core.lastKey}));
    } else {
      EXPECT_EQ(face.result, PickResult(PickNotOpened{static_cast<ToolkitErrorCode>(core.toolkitError)}));
    }
    return face;
  }

  testing::RecordingBackend backend;
  WindowToolkit toolkit{backend};
  KeyCode lastKey = 0;
};

// Each ending as its kind, with what the core leaves in lastKey and
// toolkitError beside it.
TEST_F(PickEntryTest, EachEndingComesBackAsItsKind) {
  struct Case {
    const char* what;
    PickListWindow window;
    std::vector<std::string> entries;
    std::vector<KeyCode> keys;
    std::vector<KeyCode> named;
    PickResult result;
    KeyCode lastKey;
    std::uint16_t toolkitError;
    bool outOfMemory = false;
  };
  const std::vector<std::string> lines = slots(numbered(12, 20));
  // clang-format off
  const Case cases[] = {
      {"Enter chooses", kInvoiceList, lines, {kKeyDown, kKeyRight, kKeyEnter}, {},
       PickChosen{4}, kEarlier, kToolkitOk},
      {"Enter in an empty list", kInvoiceList, slots({}), {kKeyEnter}, {}, PickChosen{0},
       kEarlier, kToolkitOk},
      {"Esc", kInvoiceList, lines, {kKeyDown, kKeyEsc}, {}, PickLeft{kKeyEsc}, kKeyEsc,
       kToolkitEscPressed},
      {"F2", kInvoiceList, lines, {kKeyF2}, {}, PickLeft{kKeyF2}, kKeyF2, kToolkitOk},
      {"PgUp", kSized, lines, {kKeyPgUp}, {}, PickLeft{kKeyPgUp}, kKeyPgUp, kToolkitOk},
      {"PgDn in an empty list", kInvoiceList, slots({}), {kKeyPgDn}, {}, PickLeft{kKeyPgDn},
       kKeyPgDn, kToolkitOk},
      {"a named key with a character", kInvoiceList, lines, {kKeyCtrlG}, {kKeyF5, kKeyCtrlG},
       PickLeft{kKeyCtrlG}, kKeyCtrlG, kToolkitOk},
      {"an entry wider than the interior", {9, 3, 17, 21, kBoxNone, 0x31, 0x31, 0x0E}, lines,
       {}, {}, PickNotOpened{kToolkitTextTooLong}, kEarlier, kToolkitTextTooLong},
      {"box type 6", {9, 3, 17, 77, 6, 0x31, 0x31, 0x0E}, lines, {}, {},
       PickNotOpened{kToolkitBadBoxType}, kEarlier, kToolkitBadBoxType},
      {"off the screen", {20, 3, 25, 77, kBoxNone, 0x31, 0x31, 0x0E}, lines, {}, {},
       PickNotOpened{kToolkitOutsideWindow}, kEarlier, kToolkitOutsideWindow},
      {"no memory", kInvoiceList, lines, {}, {}, PickNotOpened{kToolkitNoMemory}, kEarlier,
       kToolkitNoMemory, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.outOfMemory) WindowToolkitTestAccess::failAllocations(toolkit);
    lastKey = kEarlier;
    const Call call = runFace(c.window, c.entries, 0, c.keys, c.named);
    EXPECT_EQ(call.result, c.result);
    EXPECT_EQ(call.lastKey, c.lastKey);
    EXPECT_EQ(call.toolkitError, c.toolkitError);
    const bool opens = !std::holds_alternative<PickNotOpened>(c.result);
    EXPECT_EQ(call.opened, opens ? 1 : 0);
    EXPECT_EQ(call.keysRead, static_cast<int>(c.keys.size()));
  }
}

// The list is the strings before the first empty one; a span without an
// empty string is listed whole and nothing after it is read.
TEST_F(PickEntryTest, EntriesEndAtTheFirstEmptyStringOrTheSpansEnd) {
  const std::vector<std::string> six = numbered(6, 20);
  const std::vector<std::string> four(six.begin(), six.begin() + 4);
  std::vector<std::string> stray = slots({six[0], six[1], six[2]});
  stray[5] = "stray after the end";
  const std::vector<std::string> many = numbered(200, 20);
  const std::vector<std::string> sixtyThree(many.begin(), many.begin() + 63);
  const std::vector<std::string> sixtyFour(many.begin(), many.begin() + 64);
  struct Case {
    const char* what;
    std::span<const std::string> entries;
    std::vector<std::string> listed;
    std::int16_t last;
  };
  const Case cases[] = {
      {"the invoice list's slots", stray, {six[0], six[1], six[2]}, 2},
      {"a span cut short of more strings", std::span(six).first(4), four, 3},
      {"a span of one empty string", std::span(stray).subspan(3, 1), {}, 0},
      {"an empty span", {}, {}, 0},
      {"63 entries and the null pointer fill the stack's pointers", sixtyThree, sixtyThree, 62},
      {"64 entries take the heap's", sixtyFour, sixtyFour, 63},
      {"many more entries", many, many, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Call call = expectSameAsCore(kInvoiceList, c.entries, c.listed, 0, {kKeyEnd, kKeyEnter});
    EXPECT_EQ(call.result, PickResult(PickChosen{c.last}));
  }
}

// The viewer's call: 51 slots, its window and attributes, bar moves, page
// jumps, searches, one-row scrolls and a named key to leave on, screen for
// screen and cell count for cell count.
TEST_F(PickEntryTest, MatchesTheCoreCellForCellOnTheInvoiceList) {
  const std::vector<std::string> lines = numbered(40, 22);
  const std::vector<std::string> slotted = slots(lines);
  const std::vector<KeyCode> named = {kKeyF5, kKeyCtrlG};
  std::vector<KeyCode> keys = {kKeyDown, kKeyRight, kKeyRight, charKey(' '), kKeyEnd,
                               kKeyUp,   kKeyLeft,  kKeyHome,  charKey('5')};
  keys.insert(keys.end(), 10, kKeyDown);  // the ninth and tenth scroll a row each
  keys.insert(keys.end(), {kKeyLeft, kKeyUp, kKeyF5});
  const Call call = expectSameAsCore(kInvoiceList, slotted, lines, 3, keys, named);
  EXPECT_EQ(call.result, PickResult(PickLeft{kKeyF5}));
  EXPECT_EQ(call.screens.size(), keys.size());

  // And a framed window sized to its entries, ending on Enter.
  const std::vector<std::string> names = {"Widget", "Gadget", "Gizmo", "Sprocket", "Flange"};
  const Call framed = expectSameAsCore(kSized, slots(names), names, 1, {charKey('g'), kKeyDown, kKeyEnter});
  EXPECT_EQ(framed.result, PickResult(PickChosen{3}));
}

}  // namespace
}  // namespace tesselink
