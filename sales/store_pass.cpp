/*
 * Drives one read over a store. Construction opens the settings and then the sales file, and
 * next() takes each record from a single reader and tallies its damage before handing it out.
 * readRecord() instead fetches one record into a buffer of the pass and tallies nothing. Both mark
 * the lines as unresolved, and lineItems() resolves them through the category cache when asked.
 */
#include "sales/store_pass.h"

#include <utility>

namespace tesselink {

StoreFiles listStoreFiles(std::string directory) {
  return StoreFiles::list(std::move(directory), {kSalesFileName, kConfigFileName});
}

namespace {

// Opens the store file `name` as the listing has it on `stream`; how it
// stood.
OpenedFile openStoreFile(const StoreFiles& files, const char* name, StoreAccess access, FileStream& stream) {
  OpenedFile opened;
  const std::optional<std::string> path = files.path(name);
  if (!path) return opened;
  if (!stream.openExisting(path->c_str(), access)) {
    opened.state = unopenedFileState(path->c_str());
    // The open failed, so even a file that looks readable must not count as read, or salesOpened()
    // would be true over a closed stream.
    if (opened.state == StoreFileState::kRead) opened.state = StoreFileState::kUnreadable;
    return opened;
  }
  opened.state = StoreFileState::kRead;
  opened.size = stream.size().value_or(0);
  return opened;
}

}  // namespace

StorePass::StorePass(std::string directory, StoreAccess access)
    : StorePass(listStoreFiles(std::move(directory)), access) {}

StorePass::StorePass(StoreFiles files, StoreAccess access)
    : files_(std::move(files)), access_(access), categories_(files_, config_, access) {
  openConfig();
  openSales();
  // Made last, since it needs the open sales file and the count openSales() read from it.
  damage_.emplace(sales_, invoiceCount_, categories_);
}

StorePass::StorePass(std::string directory, StoreAccess access, SalesFileOnly)
    : files_(StoreFiles::unlisted(std::move(directory))), access_(access), categories_(files_, config_, access) {
  openSales();
  damage_.emplace(sales_, invoiceCount_, categories_);
}

void StorePass::openConfig() {
  FileStream stream;
  configFile_ = openStoreFile(files_, kConfigFileName, access_, stream);
  // A stream that did not open reads nothing: the defaults stay.
  stream.read(&config_, sizeof config_);
}

void StorePass::openSales() {
  salesFile_ = openStoreFile(files_, kSalesFileName, access_, sales_);
  invoiceCount_ = readInvoiceCount(sales_);
}

const Invoice* StorePass::next() {
  if (!reader_) reader_ = std::make_unique<SalesFileReader>(sales_, invoiceCount_);
  last_ = reader_->nextRecord();
  linesResolved_ = false;
  if (last_ != nullptr) lastDamage_ = &damage_->noteRecord(*reader_, *last_);
  return last_;
}

const Invoice* StorePass::readRecord(std::uint16_t n) {
  linesResolved_ = false;
  last_ = readInvoiceRecord(sales_, n, *record_) ? record_.get() : nullptr;
  return last_;
}

const LineItems& StorePass::lineItems() {
  // The flag keeps a second call from resolving the same record again; next() and readRecord()
  // clear it.
  if (!linesResolved_ && last_ != nullptr) resolveInvoiceLines(*last_, categories_, *lineItems_);
  linesResolved_ = true;
  return *lineItems_;
}

}  // namespace tesselink
