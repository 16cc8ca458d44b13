// One pass over a store: its directory listed once (store/store_files.h),
// its settings and its sales file each opened once, every record read in
// large blocks, each category file read at most once, and the damage the
// pass meets tallied as it goes. The export, the check, the print command
// and the viewer's go to and find all read a store through one of these,
// so each meets the same files, the same records and the same damage.
//
//   StorePass pass(".", StoreAccess::kReadable);
//   if (!pass.salesOpened()) ...                  // kSalesFileMissingMessage
//   while (const Invoice* invoice = pass.next()) {
//     pass.position();                            // from 1
//     pass.lineItems();                           // resolved on first asking
//     pass.invoiceDamage();
//   }
//   pass.finish();                                // the whole file's damage
//
// A pass is an object per store with no state outside it, so one run may
// hold several. It only reads; a file that is not a regular file is never
// read, so no pass waits.
#ifndef TESSELINK_SALES_STORE_PASS_H_
#define TESSELINK_SALES_STORE_PASS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sales/category_cache.h"
#include "sales/invoice.h"
#include "sales/invoice_lines.h"
#include "sales/sales_file.h"
#include "sales/store_damage.h"
#include "store/file_state.h"
#include "store/file_stream.h"
#include "store/store_config.h"
#include "store/store_files.h"

namespace tesselink {

// How one of the store's two single files stood when the pass opened it.
struct OpenedFile {
  StoreFileState state = StoreFileState::kMissing;
  std::uint64_t size = 0;  // when read
};

class StorePass {
 public:
  // Lists `directory` and opens the store's files there with `access`:
  // QZ.CNF read over a default StoreConfig (a file that does not open
  // leaves the defaults), the sales file opened and its count read. The
  // sales file's size is taken at once, so that a file that changes at any
  // time after counts as changed.
  StorePass(std::string directory, StoreAccess access);
  // The same over `files`, a listing of the store's directory already made
  // (listStoreFiles), so that a run that has listed the store once, to
  // guard its outputs, does not list it again.
  StorePass(StoreFiles files, StoreAccess access);
  // The cache holds references into the pass, so a pass stays where it
  // was made (a prvalue still initialises one in place).
  StorePass(const StorePass&) = delete;
  StorePass& operator=(const StorePass&) = delete;
  // A pass that reads the sales file alone, for a go to by number, which
  // needs no setting and no category. The sales file is opened by its own
  // name, and `directory` listed only when no entry has it, to find it in
  // another letter case (FileStream::openExisting): the entry a listing
  // would read. Its config() is the defaults, its configFile() says
  // nothing and its files() are not listed.
  struct SalesFileOnly {};
  StorePass(std::string directory, StoreAccess access, SalesFileOnly);

  const StoreFiles& files() const { return files_; }
  const StoreConfig& config() const { return config_; }
  const OpenedFile& configFile() const { return configFile_; }
  const OpenedFile& salesFile() const { return salesFile_; }
  bool salesOpened() const { return salesFile_.state == StoreFileState::kRead; }
  std::uint16_t invoiceCount() const { return invoiceCount_; }
  CategoryCache& categories() { return categories_; }
  StoreAccess access() const { return access_; }
  // The sales file, for the searches that read it from a record of their
  // own choosing. A pass serves either such reads or one loop of next(),
  // which reads on from where the file stands at its first call.
  FileStream& sales() { return sales_; }

  // Record `n` read alone (readInvoiceRecord), its lines then given by
  // lineItems(); no damage is noted. Null when the file holds no byte of
  // it. Valid until the next read.
  const Invoice* readRecord(std::uint16_t n);

  // The next record, from record 0 on, completed with zeros where the file
  // cuts it short, its damage noted; null after the last record the file
  // holds up to invoiceCount. Valid until the next call.
  const Invoice* next();
  // Of the record next() gave last: its place in the file from 1, the
  // items of its lines (resolved through the cache when first asked), and
  // its damage.
  std::uint32_t position() const { return reader_ ? reader_->recordsRead() : 0; }
  const LineItems& lineItems();
  const InvoiceDamage& invoiceDamage() const { return *lastDamage_; }
  // The record next() or readRecord() gave last, or null.
  const Invoice* lastRecord() const { return last_; }

  // Whether the file ended before the records its header counts.
  bool endedEarly() const { return reader_ && reader_->endedEarly(); }

  // Once next() has given null: the damage of the sales file as a whole
  // (records missing, counts over records, a file that changed), and the
  // store files read through links that lead out of the store.
  void finish() {
    if (!reader_) reader_ = std::make_unique<SalesFileReader>(sales_, invoiceCount_);
    damage_->finish(sales_, *reader_);
    damage_->noteLinksLeavingStore(files_);
  }
  const SalesPassDamage& damage() const { return *damage_; }

 private:
  void openConfig();
  void openSales();

  StoreFiles files_;
  StoreAccess access_;
  StoreConfig config_;
  OpenedFile configFile_;
  OpenedFile salesFile_;
  FileStream sales_;
  std::uint16_t invoiceCount_ = 0;
  CategoryCache categories_;
  std::optional<SalesPassDamage> damage_;  // made once the sales file is open
  std::unique_ptr<SalesFileReader> reader_;
  const Invoice* last_ = nullptr;
  const InvoiceDamage* lastDamage_ = nullptr;
  const std::unique_ptr<LineItems> lineItems_ = std::make_unique<LineItems>();
  const std::unique_ptr<Invoice> record_ = std::make_unique<Invoice>();  // of readRecord
  bool linesResolved_ = false;
};

// The store's files among a directory's entries: the sales file, the
// settings and the category files (StoreFiles::list with the first two).
StoreFiles listStoreFiles(std::string directory);

}  // namespace tesselink

#endif  // TESSELINK_SALES_STORE_PASS_H_
