/*
 * Stands in for a terminal with two in-memory key queues and keeps a copy of the last screen and
 * cursor it was given. Reads drain the typed-ahead queue before the script, while a wait that may
 * be woken polls its descriptors and leaves the script alone. A reason for the end of input stays
 * dormant until a read finds both queues empty; only then does it become the failure reported. The
 * free functions at the end turn a strip of one row into a byte string that a test can compare.
 */
#include "screen/headless_backend.h"

#include <poll.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace tesselink {

HeadlessBackend::HeadlessBackend(std::initializer_list<KeyCode> keys) : script_(keys) {}

HeadlessBackend::HeadlessBackend(std::span<const KeyCode> keys) : script_(keys.begin(), keys.end()) {}

void HeadlessBackend::pushKeys(std::initializer_list<KeyCode> keys) {
  script_.insert(script_.end(), keys.begin(), keys.end());
}

void HeadlessBackend::pushKeys(std::span<const KeyCode> keys) {
  script_.insert(script_.end(), keys.begin(), keys.end());
}

void HeadlessBackend::typeAhead(std::initializer_list<KeyCode> keys) {
  typedAhead_.insert(typedAhead_.end(), keys.begin(), keys.end());
}

void HeadlessBackend::makeUnusable(std::string why) { unusableReason_ = std::move(why); }

void HeadlessBackend::endInputAfterScript(std::string why) { inputEndReason_ = std::move(why); }

void HeadlessBackend::present(const ScreenBuffer& screen, const CursorState& cursor) {
  presented_ = screen;
  presentedCursor_ = cursor;
  ++presentCount_;
}

KeyCode HeadlessBackend::readKey() {
  ++keysRead_;
  // The script is chosen only when nothing is typed ahead, so the one emptiness check below covers
  // both queues.
  std::deque<KeyCode>& source = typedAhead_.empty() ? script_ : typedAhead_;
  if (source.empty()) {
    ++exhaustedReads_;
    if (!inputEndReason_.empty()) failure_ = inputEndReason_;
    return kKeyEsc;
  }
  const KeyCode key = source.front();
  source.pop_front();
  return key;
}

std::optional<KeyCode> HeadlessBackend::readKeyOrWakeUp(const WakeUp& wakeUp) {
  // Going through readKey() keeps the read counters and the end-of-input handling the same for
  // both ways of reading.
  if (!typedAhead_.empty() || wakeUp.waitsForKeysOnly()) return readKey();
  std::vector<pollfd> watched;
  for (const WakeUp::Descriptor& descriptor : wakeUp.descriptors) {
    watched.push_back({descriptor.fd, static_cast<short>(descriptor.writable ? POLLOUT : POLLIN), 0});
  }
  // Only an interruption by a signal repeats the wait. Readiness, a timeout or another error all
  // count as a wake-up, and revents is not passed on, so the caller has to find out what became
  // ready.
  while (::poll(watched.data(), watched.size(), wakeUp.timeoutMs) < 0 && errno == EINTR) {
  }
  ++wakeUps_;
  return std::nullopt;
}

void HeadlessBackend::dropPendingKeys() {
  ++dropCount_;
  typedAhead_.clear();
}

Status HeadlessBackend::usable() const {
  return unusableReason_.empty() ? Status::ok() : Status::failure(unusableReason_);
}

void HeadlessBackend::shutdown() { ++shutdownCount_; }

namespace {

// Collects one byte of each cell in the part of `row` that lies on the screen.
template <typename Byte>
std::string collect(const ScreenBuffer& screen, int row, int column, int width, Byte byte) {
  std::string bytes;
  if (row < 0 || row >= kScreenRows) return bytes;
  const int first = column < 0 ? 0 : column;
  // The end is taken from the uncut column, so cells off the left edge still use up width: column
  // -2 with width 4 ends at 2 and gives cells 0 and 1. Column 76 with width 10 ends at 86, cut to
  // 80. A negative width counts as 0 and gives an empty string.
  const long end = static_cast<long>(column) + (width < 0 ? 0 : width);
  const int last = end > kScreenColumns ? kScreenColumns : static_cast<int>(end);
  for (int c = first; c < last; ++c) {
    bytes.push_back(static_cast<char>(byte(screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)])));
  }
  return bytes;
}

}  // namespace

std::string screenText(const ScreenBuffer& screen, int row, int column, int width) {
  return collect(screen, row, column, width, [](const Cell& cell) { return cell.character; });
}

std::string screenAttributes(const ScreenBuffer& screen, int row, int column, int width) {
  return collect(screen, row, column, width, [](const Cell& cell) { return cell.attribute; });
}

}  // namespace tesselink
