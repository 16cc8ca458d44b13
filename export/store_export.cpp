#include "export/store_export.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "base/output_writer.h"
#include "base/progress_line.h"
#include "base/write_all.h"
#include "export/export_catalog.h"
#include "export/invoice_export.h"
#include "export/output_file.h"
#include "export/sqlite_export.h"
#include "export/xlsx_export.h"
#include "sales/category_cache.h"
#include "sales/sales_file.h"
#include "sales/store_damage.h"
#include "sales/store_pass.h"
#include "store/category.h"
#include "store/name_case.h"
#include "store/store_config.h"

namespace tesselink {

namespace {

// The output is handed to write() in pieces of at least this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// A message on the error stream; nothing more can be told when that fails.
void say(int fd, std::string_view message) { (void)writeAll(fd, message); }

// Says "tesselink: " and `message` as one line.
void sayLine(int fd, std::string_view message) {
  std::string line = "tesselink: ";
  line += message;
  line += '\n';
  say(fd, line);
}

// Where the invoices go, one form each.
class InvoiceWriter {
 public:
  virtual ~InvoiceWriter() = default;
  // Each false after a failure, which has been said on the error stream
  // when there is something to say.
  virtual bool add(const ExportedInvoice& invoice) = 0;
  virtual bool finish() = 0;
};

// CSV or JSON lines on a file descriptor, in pieces of kFlushBytes.
class StreamWriter final : public InvoiceWriter {
 public:
  StreamWriter(const ExportOptions& options, const ExportTarget& target)
      : format_(options.format),
        rows_(options.rows),
        csv_(options.rows, options.delimiter),
        output_(target.output, target.error, "the export", kFlushBytes) {
    if (format_ != ExportFormat::kCsv) return;
    if (options.byteOrderMark) output_.buffer().append("\xEF\xBB\xBF");
    csv_.appendHeader(output_.buffer());
  }

  bool add(const ExportedInvoice& invoice) override {
    if (format_ == ExportFormat::kCsv) {
      csv_.appendInvoice(output_.buffer(), invoice);
    } else {
      appendJsonLine(output_.buffer(), invoice, rows_);
    }
    return output_.flushWhenFull();
  }

  bool finish() override { return output_.flush(); }

 private:
  ExportFormat format_;
  ExportRows rows_;
  CsvWriter csv_;
  OutputWriter output_;
};

// The store file that a database `outputFile` (relative to
// `outputDirectory`) would become, when it is to be made anew in the store's
// own directory under a store file's name in any letter case: every later
// run would read it as that file (under the exact name it even hides the
// file the store holds in another case). Nothing otherwise, and when
// either directory cannot be looked at (the database's own making then
// tells what is wrong).
std::optional<std::string> storeFileOfOutput(const std::string& outputFile, int outputDirectory,
                                             const StoreFiles& files) {
  const std::size_t slash = outputFile.rfind('/');
  const std::string upper = upperCaseName(slash == std::string::npos ? outputFile : outputFile.substr(slash + 1));
  if (upper != kSalesFileName && upper != kConfigFileName && !isCategoryFileName(upper)) return std::nullopt;
  // An entry that is there is a store file already, which the database's
  // own check refuses by name.
  struct stat entry {};
  if (::fstatat(outputDirectory, outputFile.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return std::nullopt;
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : outputFile.substr(0, slash);
  struct stat made {};
  struct stat store {};
  if (::fstatat(outputDirectory, parent.c_str(), &made, 0) != 0 || ::stat(files.directory().c_str(), &store) != 0) {
    return std::nullopt;
  }
  if (made.st_dev != store.st_dev || made.st_ino != store.st_ino) return std::nullopt;
  return upper;
}

// The time now in ISO 8601, in UTC: "2027-01-03T20:45:00Z".
std::string utcTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  char text[32] = "";
  if (::gmtime_r(&now, &parts) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// A form written into a file of its own, made under a temporary name and
// put in place when complete: what the database and the workbook share.
class FileFormWriter : public InvoiceWriter {
 public:
  // `storeFiles`: every file of the store being read, which the output
  // must never be.
  FileFormWriter(const ExportOptions& options, const ExportTarget& target, std::vector<FileIdentity> storeFiles)
      : file_(target.outputDirectory, options.outputFile, options.replace, std::move(storeFiles)), target_(target) {}

  // Makes the temporary file and the form's beginning from the pass's
  // store. A failure is told before it is returned.
  virtual Status begin(StorePass& pass) = 0;

  bool outputExists() const { return outputExists_; }

 protected:
  // Puts the complete file in place.
  bool commit() {
    const Status committed = file_.commit();
    if (!committed) static_cast<void>(outputFailed(committed));
    return committed.isOk();
  }

  // The file cannot be made or put in place: told, and returned.
  Status outputFailed(const Status& failure) {
    switch (failure.code()) {
      case StatusCode::kExists:
        outputExists_ = true;
        return told(Status::failure(StatusCode::kExists, failure.message() + "; give --force to replace it"));
      case StatusCode::kProtected:
        // It would be written over a file of the store.
        return told(Status::failure("--output " + failure.message() + " of the store being read"));
      default: return told(Status::failure(failure.text()));
    }
  }

  // The form's library failed to write it.
  Status formFailed(const Status& failure) {
    return told(Status::failure("cannot write " + file_.path() + ": " + failure.text()));
  }

  OutputFile file_;

 private:
  Status told(Status failure) const {
    sayLine(target_.error, failure.message());
    return failure;
  }

  const ExportTarget& target_;
  bool outputExists_ = false;
};

// The database.
class DatabaseWriter final : public FileFormWriter {
 public:
  DatabaseWriter(const ExportOptions& options, const ExportTarget& target, std::vector<FileIdentity> storeFiles)
      : FileFormWriter(options, target, std::move(storeFiles)), storeDirectory_(options.storeDirectory) {}

  // Makes the temporary file and the database's tables, and adds every
  // category file of the store as the pass's listing has them, with its
  // items, read through the pass's cache as the lines will read them.
  Status begin(StorePass& pass) override {
    CategoryCache& categories = pass.categories();
    if (const Status begun = file_.begin(); !begun) return outputFailed(begun);
    Result<std::unique_ptr<SqliteExport>> opened = SqliteExport::open(file_.temporaryPath().c_str());
    if (!opened) return formFailed(opened.status());
    database_ = std::move(opened).value();
    if (const Status added =
            database_->addStore(storeDirectory_, storeCodePage().number(), pass.invoiceCount(), utcTimeNow());
        !added) {
      return formFailed(added);
    }
    for (const std::uint16_t number : pass.files().categoryNumbers()) {
      // A name that does not open as a store file is no category file.
      if (!categories.facts(number).read()) continue;
      if (const Status added = database_->addCategory(number, categories.category(number)); !added) {
        return formFailed(added);
      }
    }
    return Status::ok();
  }

  bool add(const ExportedInvoice& invoice) override {
    // A failure is told, and the false carries it to the export's end.
    const Status added = database_->addInvoice(invoice);
    if (!added) static_cast<void>(formFailed(added));
    return added.isOk();
  }

  bool finish() override {
    if (const Status finished = database_->finish(); !finished) {
      static_cast<void>(formFailed(finished));
      return false;
    }
    database_.reset();
    return commit();
  }

 private:
  std::string storeDirectory_;
  std::unique_ptr<SqliteExport> database_;
};

// The workbook: libxlsxwriter writes it to the temporary file's path at
// the end, its own temporary files in the output's directory.
class WorkbookWriter final : public FileFormWriter {
 public:
  WorkbookWriter(const ExportOptions& options, const ExportTarget& target, std::vector<FileIdentity> storeFiles)
      : FileFormWriter(options, target, std::move(storeFiles)), options_(options) {}

  // Makes the temporary file and begins the workbook with the store and
  // every category file's items, as the database does.
  Status begin(StorePass& pass) override {
    CategoryCache& categories = pass.categories();
    if (const Status begun = file_.begin(); !begun) return outputFailed(begun);
    WorkbookOptions settings;
    settings.temporaryDirectory = file_.directoryPath();
    settings.sheetRows = options_.workbookSheetRows;
    Result<std::unique_ptr<XlsxExport>> opened = XlsxExport::open(file_.temporaryPath(), settings);
    if (!opened) return formFailed(opened.status());
    workbook_ = std::move(opened).value();
    workbook_->addStore(kStore, {options_.storeDirectory, pass.invoiceCount()});
    for (const std::uint16_t number : pass.files().categoryNumbers()) {
      if (!categories.facts(number).read()) continue;
      if (const Status added = workbook_->addCategory(kStore, number, categories.category(number)); !added) {
        return formFailed(added);
      }
    }
    return Status::ok();
  }

  bool add(const ExportedInvoice& invoice) override {
    const Status added = workbook_->addInvoice(kStore, invoice);
    if (!added) static_cast<void>(formFailed(added));
    return added.isOk();
  }

  bool finish() override {
    const Status finished = workbook_->finish();
    workbook_.reset();
    if (!finished) {
      static_cast<void>(formFailed(finished));
      return false;
    }
    return commit();
  }

 private:
  // The one store an export reads.
  static constexpr std::uint32_t kStore = 1;

  const ExportOptions& options_;
  std::unique_ptr<XlsxExport> workbook_;
};

}  // namespace

Result<ExportEnding> exportStore(const ExportOptions& options, const ExportTarget& target) {
  StorePass pass =
      target.files ? StorePass(*target.files, StoreAccess::kReadable) : StorePass(".", StoreAccess::kReadable);
  if (target.listed) target.listed(pass.files());
  if (!pass.salesOpened()) {
    sayLine(target.error, kSalesFileMissingMessage);
    return Status::failure(StatusCode::kMissing, kSalesFileMissingMessage);
  }
  const std::uint16_t invoiceCount = pass.invoiceCount();

  std::unique_ptr<InvoiceWriter> writer;
  FileFormWriter* database = nullptr;
  if (isFileForm(options.format)) {
    if (const std::optional<std::string> name =
            storeFileOfOutput(options.outputFile, target.outputDirectory, pass.files())) {
      const std::string message = "--output " + options.outputFile + " would be " + *name + " of the store being read";
      sayLine(target.error, message);
      return Status::failure(message);
    }
    std::unique_ptr<FileFormWriter> made;
    if (options.format == ExportFormat::kXlsx) {
      made = std::make_unique<WorkbookWriter>(options, target, pass.files().identities());
    } else {
      made = std::make_unique<DatabaseWriter>(options, target, pass.files().identities());
    }
    if (const Status begun = made->begin(pass); !begun) return begun;
    database = made.get();
    writer = std::move(made);
  } else {
    writer = std::make_unique<StreamWriter>(options, target);
  }

  ExportCatalog catalog(pass.categories(), options.format, options.delimiter);
  ProgressLine progress(target.error, target.showProgress, target.now, "exported", invoiceCount);
  const auto exported = std::make_unique<ExportedInvoice>();
  const auto failed = [&] {
    progress.finish(pass.position());
    // What failed has been told: by the output's writer, or by the
    // database as it found its file taken.
    return database != nullptr && database->outputExists()
               ? Status::failure(StatusCode::kExists, "the database's file appeared while it was made")
               : Status::failure("the output could not be written");
  };
  while (const Invoice* invoice = pass.next()) {
    // The record's damage is noted, and the catalogue reads its categories
    // through the same cache: no file is read twice.
    fillExportedInvoice(*exported, pass.position(), *invoice, catalog, pass.config(), options.cardNumbers);
    if (!writer->add(*exported)) return failed();
    progress.update(pass.position());
  }
  pass.finish();
  if (!writer->finish()) return failed();
  progress.finish(pass.position());
  const std::vector<std::string> report = damageReport(pass.damage().damage());
  for (const std::string& line : report) sayLine(target.error, line);
  return report.empty() ? ExportEnding::kWritten : ExportEnding::kDamaged;
}

Result<ExportEnding> exportStore(const ExportOptions& options, int outputDirectory,
                                 std::function<void(const StoreFiles&)> listed, std::optional<StoreFiles> files) {
  ::signal(SIGPIPE, SIG_IGN);
  // A file grown past the size limit (ulimit -f) is a failed write too, not
  // a death that would leave a database half made.
  ::signal(SIGXFSZ, SIG_IGN);
  ExportTarget target;
  target.outputDirectory = outputDirectory;
  target.listed = std::move(listed);
  target.files = std::move(files);
  const bool toTerminal = !isFileForm(options.format) && ::isatty(STDOUT_FILENO) == 1;
  target.showProgress = ::isatty(STDERR_FILENO) == 1 && !toTerminal;
  return exportStore(options, target);
}

}  // namespace tesselink
