// The browse loop's own keys in a real terminal, on the largest store there
// can be: 65,535 invoices, written as a sparse file of zero records with a
// few that tell where the viewer went. The viewer runs in an 80x25 window
// of a private tmux server.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "sales/invoice.h"
#include "store/text_field.h"
#include "testing/built_program.h"
#include "testing/file_bytes.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"

namespace tesselink {
namespace {

using testing::TmuxSession;

const std::string kViewer = testing::builtProgramCommand(TESSELINK_BINARY);

constexpr std::uint16_t kInvoices = 65535;

// Writes invoice `invoice` as record `index` of the sales file open on `fd`.
bool writeRecord(int fd, std::uint16_t index, const Invoice& invoice) {
  return ::pwrite(fd, &invoice, sizeof invoice, invoiceOffset(index)) == static_cast<ssize_t>(sizeof invoice);
}

Invoice namedInvoice(std::uint32_t number, std::string_view name) {
  Invoice invoice{};
  invoice.invoiceNumber = number;
  setFieldText(invoice.customerName, name);
  return invoice;
}

// A store of kInvoices records, all zeros (invoice number 0, no name)
// but record 0 (invoice 1), place 1000 (invoice 555000), place 40001 (the
// one customer named Quill) and the last (invoice 99999). The file is
// sparse, so it costs no time to write.
class LargeStore {
 public:
  LargeStore() {
    const std::string sales = path_ + "/" + kSalesFileName;
    const int fd = ::open(sales.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const SalesFileHeader header{kInvoices, {}};
    ok_ = fd >= 0 && ::pwrite(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
          ::ftruncate(fd, invoiceOffset(kInvoices - 1) + sizeof(Invoice)) == 0 &&
          writeRecord(fd, 0, namedInvoice(1, "Ana Lima")) && writeRecord(fd, 999, namedInvoice(555000, "Bo Berg")) &&
          writeRecord(fd, 40000, namedInvoice(424242, "Zacharias Quill")) &&
          writeRecord(fd, kInvoices - 1, namedInvoice(99999, "Last Customer"));
    if (fd >= 0) ::close(fd);
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  testing::TemporaryDirectory directory_{"tesselink-e2e-large"};
  std::string path_ = directory_.path().string();
  bool ok_ = false;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class BrowseTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.ok());
    tmux_ = std::make_unique<TmuxSession>(store_.path(), kViewer + "; echo EXIT=$?; sleep 600");
    ASSERT_TRUE(tmux_->waitForText("INVOICE #:    1 ")) << tmux_->screen();
  }
  void TearDown() override {
    if (!tmux_) return;
    tmux_->sendKeys("Escape");
    EXPECT_TRUE(tmux_->waitForText("EXIT=0")) << tmux_->screen();
  }
  void type(const std::string& text) { tmux_->tmux({"send-keys", "-t", "e2e", "-l", text}); }

  LargeStore store_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(BrowseTerminal, CtrlEndShowsTheLastInvoiceAndCtrlHomeTheFirst) {
  tmux_->sendKeys("C-End");
  ASSERT_TRUE(tmux_->waitForText("INVOICE #:    99999")) << tmux_->screen();
  EXPECT_TRUE(contains(tmux_->screen(), "Last Customer"));
  tmux_->sendKeys("C-Home");
  ASSERT_TRUE(tmux_->waitForText("INVOICE #:    1 ")) << tmux_->screen();
}

TEST_F(BrowseTerminal, GoToAPlaceShowsThatInvoice) {
  tmux_->sendKeys("F5");
  ASSERT_TRUE(tmux_->waitForText("Invoice 1 of 65,535")) << tmux_->screen();
  type("#1000");
  ASSERT_TRUE(tmux_->waitForText("Invoice #: #1000")) << tmux_->screen();
  tmux_->sendKeys("Enter");
  ASSERT_TRUE(tmux_->waitForText("INVOICE #:    555000")) << tmux_->screen();
  EXPECT_FALSE(contains(tmux_->screen(), "Go to")) << "the window is closed:\n" << tmux_->screen();
  EXPECT_TRUE(contains(tmux_->screen(), "Bo Berg"));
}

TEST_F(BrowseTerminal, FindAFirstNameThatOccursOnce) {
  tmux_->sendKeys("F3");
  ASSERT_TRUE(tmux_->waitForText("Find:")) << tmux_->screen();
  type("quill");
  tmux_->sendKeys("Enter");
  ASSERT_TRUE(tmux_->waitForText("INVOICE #:    424242")) << tmux_->screen();
  EXPECT_TRUE(contains(tmux_->screen(), "Zacharias Quill"));
  // Shift-F3 finds it again, the only one, after a pass round all others.
  tmux_->sendKeys("PageDown");
  ASSERT_TRUE(tmux_->waitForText("INVOICE #:    0 ")) << tmux_->screen();
  tmux_->sendKeys("S-F3");
  ASSERT_TRUE(tmux_->waitForText("INVOICE #:    424242")) << tmux_->screen();
}

TEST_F(BrowseTerminal, HelpThenAKeyLeavesTheScreenAsBefore) {
  tmux_->sendKeys("PageDown");
  ASSERT_TRUE(tmux_->waitForText("INVOICE #:    0 ")) << tmux_->screen();
  const std::string before = tmux_->screenWithColours();
  tmux_->sendKeys("F1");
  ASSERT_TRUE(tmux_->waitForText("Invoice 2 of 65,535: no lines")) << tmux_->screen();
  EXPECT_TRUE(contains(tmux_->screen(), "Ctrl-Home, Ctrl-End"));
  type("x");
  EXPECT_TRUE(tmux_->waitFor([&](const std::string&) { return tmux_->screenWithColours() == before; }))
      << "before:\n"
      << before << "\nafter:\n"
      << tmux_->screenWithColours();
}

}  // namespace
}  // namespace tesselink
