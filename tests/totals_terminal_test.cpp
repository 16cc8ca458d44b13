// The viewer's totals window (F4) in a real terminal, over the largest
// store there can be: the count's result with its line for all, and the
// invoice screen again after any key, the store's files untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"
#include "testing/built_program.h"
#include "testing/file_bytes.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

TEST(TotalsTerminal, F4CountsTheLargestStoreAndAnyKeyGivesTheInvoiceBack) {
  testing::TemporaryDirectory directory("tesselink-totals");
  const std::string store = (directory.path() / "store").string();
  demo::DemoStore demoStore = demo::buildDemoStore();
  const std::vector<Invoice> invoices = demoStore.invoices;
  demoStore.invoices.clear();
  for (int n = 0; n < 65535; ++n) demoStore.invoices.push_back(invoices[n % invoices.size()]);
  ASSERT_TRUE(demo::writeDemoStore(demoStore, store));
  const std::string salesBefore = testing::readFile(store + "/" + kSalesFileName).value_or("");

  testing::TmuxSession tmux(store, testing::builtProgramCommand(TESSELINK_BINARY) + "; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:")) << tmux.screen();
  const std::string invoiceScreen = tmux.screen();
  tmux.sendKeys("F4");
  ASSERT_TRUE(tmux.waitForText("Totals per month")) << tmux.screen();
  ASSERT_TRUE(tmux.waitForText("All       65,535")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("the last 19 of 22 months"), std::string::npos) << tmux.screen();
  tmux.sendKeys("q");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& screen) { return screen == invoiceScreen; })) << tmux.screen();
  tmux.sendKeys("Escape");
  EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
  EXPECT_EQ(testing::readFile(store + "/" + kSalesFileName).value_or(""), salesBefore);
}

}  // namespace
}  // namespace tesselink
