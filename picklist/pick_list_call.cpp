#include "picklist/pick_list_call.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "picklist/pick_list.h"
#include "picklist/pick_list_state.h"

namespace tesselink {

namespace {

// Lists of up to this many entries get their pointer array on the stack:
// the invoice list's 50 lines and its closing empty slot fit.
constexpr std::size_t kEntriesOnStack = 64;

// The entries pickList shows: those before the first empty string, within
// the span and within the longest list pickList takes.
std::size_t listedEntries(std::span<const std::string> entries) {
  const std::size_t limit = std::min(entries.size(), static_cast<std::size_t>(picklist::kMaxEntries));
  std::size_t count = 0;
  while (count < limit && !entries[count].empty()) ++count;
  return count;
}

}  // namespace

PickResult pickEntry(WindowToolkit& toolkit, KeyCode& lastKey, const PickListWindow& window,
                     std::span<const std::string> entries, std::int16_t initial, const std::function<void()>& onOpen,
                     std::span<const KeyCode> extraLeavingKeys,
                     const std::function<KeyCode(int row, int column)>& keyForClick) {
  // pickList's list: a pointer to each text, then the null pointer.
  const std::size_t count = listedEntries(entries);
  std::array<const char*, kEntriesOnStack> onStack;
  std::vector<const char*> onHeap;
  std::span<const char*> items(onStack);
  if (count >= onStack.size()) {
    onHeap.resize(count + 1);
    items = onHeap;
  }
  for (std::size_t i = 0; i < count; ++i) items[i] = entries[i].c_str();
  items[count] = nullptr;

  // onOpen runs exactly when the window has opened, which is what tells a
  // leaving key from a list that could not be shown: both return -1.
  bool opened = false;
  const std::function<void()> openedThen = [&opened, &onOpen] {
    opened = true;
    if (onOpen) onOpen();
  };
  const std::int16_t result = pickList(toolkit, lastKey, window.top, window.left, window.bottom, window.right,
                                       window.boxType, window.borderAttr, window.windowAttr, window.barAttr,
                                       items.data(), initial, openedThen, extraLeavingKeys, keyForClick);
  if (result >= 0) return PickChosen{result};
  if (opened) return PickLeft{lastKey};
  return PickNotOpened{toolkit.toolkitError()};
}

}  // namespace tesselink
