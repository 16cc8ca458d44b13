// The system calls one PgDn costs, counted exactly: each store file it
// opens is looked at once (stat), asked once whether it may be written
// (faccessat, for the default access), opened once and checked once more
// (fstat), and nothing else asks the kernel about it, neither another
// status call for its size nor a call to change its flags.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "screen/headless_backend.h"
#include "screen/toolkit.h"
#include "testing/scratch_directory.h"
#include "testing/syscall_trace.h"
#include "testing/viewer_fixtures.h"
#include "viewer/viewer.h"

namespace tesselink {
namespace {

using testing::SyscallTrace;

constexpr int kCategories = 5;
constexpr int kLines = 10;

// Two invoices of kLines lines each over kCategories category files.
void writeStore() {
  testing::writeSettings(testing::storeSettings());
  for (std::uint16_t number = 0; number < kCategories; ++number) {
    testing::writeCategory(
        number, {testing::item("Tent", 12950), testing::item("Lantern", 2199), testing::item("Stove", 4500)});
  }
  std::vector<Invoice> invoices;
  for (std::uint32_t number : {1001u, 1002u}) {
    Invoice invoice = testing::customerInvoice(number, "Customer", "OR");
    for (int line = 0; line < kLines; ++line) {
      testing::addLine(invoice, static_cast<std::uint16_t>(line % kCategories), static_cast<std::uint16_t>(line % 3),
                       1);
    }
    invoices.push_back(invoice);
  }
  testing::writeSales(invoices);
}

// Traces the viewer from its first key wait, where it answers PgDn, to the
// next, where the child ends.
class OnePgDn : public HeadlessBackend {
 public:
  KeyCode readKey() override {
    if (waits_++ > 0) SyscallTrace::end();
    SyscallTrace::begin();
    return kKeyPgDn;
  }
  std::optional<KeyCode> readKeyOrWakeUp(const WakeUp&) override { return readKey(); }

 private:
  int waits_ = 0;
};

std::optional<SyscallTrace> tracePgDn(StoreAccess access) {
  return SyscallTrace::of([access] {
    OnePgDn backend;
    WindowToolkit toolkit(backend);
    Viewer viewer(toolkit, access);
    static_cast<void>(viewer.run());
  });
}

TEST(ViewerSyscalls, PgDnLooksAtEachFileOnceBeforeAndOnceAfterItsOpen) {
#ifdef TESSELINK_TESTS_EMULATED
  GTEST_SKIP() << "an emulated process cannot be traced";
#endif
  testing::ScratchDirectory directory;
  writeStore();
  constexpr int kFiles = 1 + kLines;  // the sales file, then each line's category file
  for (const StoreAccess access : {StoreAccess::kWritableRequired, StoreAccess::kReadable}) {
    const std::optional<SyscallTrace> trace = tracePgDn(access);
    ASSERT_TRUE(trace.has_value()) << "the traced PgDn did not end at its next key wait";
    if (!trace->available()) GTEST_SKIP() << "this process cannot be traced here";
    const bool writable = access == StoreAccess::kWritableRequired;
    EXPECT_EQ(trace->openCalls(), kFiles);
    EXPECT_EQ(trace->statCalls(), 2 * kFiles) << "a stat before each open and an fstat after it";
    EXPECT_EQ(trace->fcntlCalls(), 0) << "O_NONBLOCK means nothing to a regular file: nothing clears it";
    EXPECT_EQ(trace->accessCalls(), writable ? kFiles : 0);
  }
}

}  // namespace
}  // namespace tesselink
