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
#include "base/file_identity.h"
#include "base/output_writer.h"
#include "base/progress_line.h"
#include "base/write_all.h"
#include "export/export_catalog.h"
#include "export/invoice_export.h"
#include "export/json_writer.h"
#include "export/output_file.h"
#include "export/postgres_export.h"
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
  // when there is something to say. Each store's invoices follow its
  // beginStore.
  virtual bool beginStore(StorePass& pass) = 0;
  virtual bool add(const ExportedInvoice& invoice) = 0;
  virtual bool finish() = 0;
};

// CSV or JSON lines on a file descriptor, in pieces of kFlushBytes.
class StreamWriter final : public InvoiceWriter {
 public:
  // `storeColumn`: every row begins with its store's directory.
  StreamWriter(const ExportOptions& options, const ExportTarget& target, bool storeColumn)
      : format_(options.format),
        rows_(options.rows),
        storeColumn_(storeColumn),
        csv_(options.rows, options.delimiter),
        output_(target.output, target.error, "the export", kFlushBytes) {
    if (format_ != ExportFormat::kCsv) return;
    if (storeColumn_) csv_.leadWith("store", "");
    if (options.byteOrderMark) output_.buffer().append("\xEF\xBB\xBF");
    csv_.appendHeader(output_.buffer());
  }

  bool beginStore(StorePass& pass) override {
    if (!storeColumn_) return true;
    const std::string& directory = pass.files().directory();
    csv_.leadWith("store", directory);
    jsonLead_ = "\"store\":\"";
    appendJsonEscaped(jsonLead_, directory);
    jsonLead_ += "\",";
    return true;
  }

  bool add(const ExportedInvoice& invoice) override {
    if (format_ == ExportFormat::kCsv) {
      csv_.appendInvoice(output_.buffer(), invoice);
    } else {
      appendJsonLine(output_.buffer(), invoice, rows_, jsonLead_);
    }
    return output_.flushWhenFull();
  }

  bool finish() override { return output_.flush(); }

 private:
  ExportFormat format_;
  ExportRows rows_;
  bool storeColumn_;
  CsvWriter csv_;
  std::string jsonLead_;
  OutputWriter output_;
};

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
  // `storeFiles`: every file of the stores being read, which the output
  // must never be.
  FileFormWriter(const ExportOptions& options, const ExportTarget& target, const std::vector<FileIdentity>& storeFiles)
      : file_(target.outputDirectory, options.outputFile, options.replace, storeFiles), target_(target) {}

  // Makes the temporary file and the form's beginning. A failure is told
  // before it is returned.
  virtual Status begin() = 0;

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

  // The form's library failed to write the file at `path`.
  Status formFailed(const std::string& path, const Status& failure) {
    return told(Status::failure("cannot write " + path + ": " + failure.text()));
  }

  Status told(Status failure) const {
    sayLine(target_.error, failure.message());
    return failure;
  }

  OutputFile file_;
  const ExportTarget& target_;

 private:
  bool outputExists_ = false;
};

// The database: made under a temporary name and put in place when
// complete, or, for an update of an existing file, written in place in one
// transaction.
class DatabaseWriter final : public FileFormWriter {
 public:
  // `storeFiles`: every file of the stores being read, which the database
  // must never be.
  DatabaseWriter(const ExportOptions& options, const ExportTarget& target, std::vector<FileIdentity> storeFiles)
      : FileFormWriter(options, target, storeFiles),
        outputFile_(options.outputFile),
        update_(options.update),
        storeFiles_(std::move(storeFiles)) {}

  // Makes the temporary file and the database's tables, or opens the
  // database to update. A failure is told before it is returned.
  Status begin() override {
    if (update_) {
      Result<bool> existing = existingDatabase();
      if (!existing) return existing.status();
      inPlace_ = *existing;
    }
    if (!inPlace_) {
      if (const Status begun = file_.begin(); !begun) return outputFailed(begun);
    }
    const std::string path = inPlace_ ? placePath() : file_.temporaryPath();
    Result<std::unique_ptr<SqliteExport>> opened =
        inPlace_ ? SqliteExport::openForUpdate(path.c_str()) : SqliteExport::open(path.c_str());
    if (!opened) {
      if (opened.status().code() == StatusCode::kProtected) {
        return told(
            Status::failure(StatusCode::kProtected, outputFile_ + " is not a Tesselink database of this version"));
      }
      return databaseFailed(opened.status());
    }
    database_ = std::move(opened).value();
    return Status::ok();
  }

  // Adds the store's row and every category file of the store as the
  // pass's listing has them, with its items, read through the pass's cache
  // as the lines will read them.
  bool beginStore(StorePass& pass) override {
    CategoryCache& categories = pass.categories();
    if (const Status added =
            database_->addStore(pass.files().directory(), storeCodePage().number(), pass.invoiceCount(), utcTimeNow());
        !added) {
      return databaseFailed(added).isOk();
    }
    for (const std::uint16_t number : pass.files().categoryNumbers()) {
      // A name that does not open as a store file is no category file.
      if (!categories.facts(number).read()) continue;
      if (const Status added = database_->addCategory(number, categories.category(number)); !added) {
        return databaseFailed(added).isOk();
      }
    }
    return true;
  }

  bool add(const ExportedInvoice& invoice) override {
    // A failure is told, and the false carries it to the export's end.
    const Status added = database_->addInvoice(invoice);
    if (!added) static_cast<void>(databaseFailed(added));
    return added.isOk();
  }

  bool finish() override {
    if (const Status finished = database_->finish(); !finished) {
      static_cast<void>(databaseFailed(finished));
      return false;
    }
    database_.reset();
    if (inPlace_) return true;
    return commit();
  }

 private:
  // The path SQLite opens for the file to update: through the output
  // directory's descriptor when it is relative to one.
  std::string placePath() const {
    if (target_.outputDirectory == AT_FDCWD || outputFile_.starts_with('/')) return outputFile_;
    return "/proc/self/fd/" + std::to_string(target_.outputDirectory) + "/" + outputFile_;
  }

  // Whether the file to update is there, a regular file and no file of a
  // store being read; a failure, told, when it is there but must not or
  // cannot be updated.
  Result<bool> existingDatabase() const {
    struct stat entry {};
    if (::fstatat(target_.outputDirectory, outputFile_.c_str(), &entry, 0) != 0) {
      if (errno == ENOENT) return false;
      return told(Status::failure("cannot update " + outputFile_ + ": " + std::strerror(errno)));
    }
    if (const FileIdentity* file = findIdentity(storeFiles_, entry.st_dev, entry.st_ino)) {
      return told(Status::failure("--output " + outputFile_ + " is " + file->name + " of the store being read"));
    }
    if (!S_ISREG(entry.st_mode)) {
      return told(Status::failure("cannot update " + outputFile_ + ": it is not a regular file"));
    }
    return true;
  }

  Status databaseFailed(const Status& failure) { return formFailed(inPlace_ ? outputFile_ : file_.path(), failure); }

  std::string outputFile_;
  bool update_;
  // Whether the database is the existing file, written in place.
  bool inPlace_ = false;
  std::vector<FileIdentity> storeFiles_;
  std::unique_ptr<SqliteExport> database_;
};

// The workbook: libxlsxwriter writes it to the temporary file's path at
// the end, its own temporary files in a scratch directory beside it.
class WorkbookWriter final : public FileFormWriter {
 public:
  // `storeColumn`: the Invoices, Lines and Items sheets begin with the
  // store's column, as the CSV does.
  WorkbookWriter(const ExportOptions& options, const ExportTarget& target, const std::vector<FileIdentity>& storeFiles,
                 bool storeColumn)
      : FileFormWriter(options, target, storeFiles), options_(options), storeColumn_(storeColumn) {}

  // Makes the temporary file and begins the workbook.
  Status begin() override {
    if (const Status begun = file_.begin(); !begun) return outputFailed(begun);
    // The library's temporary files go in a directory of their own, which
    // goes with the workbook's temporary file whatever ends the export.
    Result<std::string> scratch = file_.scratchDirectory();
    if (!scratch) return outputFailed(scratch.status());
    WorkbookOptions settings;
    settings.temporaryDirectory = std::move(scratch).value();
    settings.sheetRows = options_.workbookSheetRows;
    settings.storeColumn = storeColumn_;
    Result<std::unique_ptr<XlsxExport>> opened = XlsxExport::open(file_.temporaryPath(), settings);
    if (!opened) return formFailed(file_.path(), opened.status());
    workbook_ = std::move(opened).value();
    return Status::ok();
  }

  // Adds the store and every category file's items, as the database does.
  bool beginStore(StorePass& pass) override {
    CategoryCache& categories = pass.categories();
    ++store_;
    workbook_->addStore(store_, {pass.files().directory(), pass.invoiceCount()});
    for (const std::uint16_t number : pass.files().categoryNumbers()) {
      if (!categories.facts(number).read()) continue;
      if (const Status added = workbook_->addCategory(store_, number, categories.category(number)); !added) {
        return formFailed(file_.path(), added).isOk();
      }
    }
    return true;
  }

  bool add(const ExportedInvoice& invoice) override {
    const Status added = workbook_->addInvoice(store_, invoice);
    if (!added) static_cast<void>(formFailed(file_.path(), added));
    return added.isOk();
  }

  bool finish() override {
    const Status finished = workbook_->finish();
    workbook_.reset();
    if (!finished) {
      static_cast<void>(formFailed(file_.path(), finished));
      return false;
    }
    return commit();
  }

 private:
  const ExportOptions& options_;
  bool storeColumn_;
  std::uint32_t store_ = 0;  // the store being read, from 1
  std::unique_ptr<XlsxExport> workbook_;
};

// The script for psql on the output, in pieces of kFlushBytes. One script
// carries every store of the export, each between beginStore and endStore.
class PostgresWriter final : public InvoiceWriter {
 public:
  PostgresWriter(const ExportOptions& options, const ExportTarget& target)
      : output_(target.output, target.error, "the export", kFlushBytes), script_(options.schema, output_.buffer()) {
    script_.begin();
  }

  // Ends the store before, if any, and begins the store of `pass`, named
  // by its directory as given, with every category file its listing has,
  // read through the pass's cache as the lines will read them.
  bool beginStore(StorePass& pass) override {
    if (storeBegun_) script_.endStore();
    storeBegun_ = true;
    script_.beginStore({pass.files().directory(), storeCodePage().number(), pass.invoiceCount(), utcTimeNow()});
    CategoryCache& categories = pass.categories();
    for (const std::uint16_t number : pass.files().categoryNumbers()) {
      // A name that does not open as a store file is no category file.
      if (!categories.facts(number).read()) continue;
      script_.addCategory(number, categories.category(number));
      if (!output_.flushWhenFull()) return false;
    }
    return true;
  }

  bool add(const ExportedInvoice& invoice) override {
    script_.addInvoice(invoice);
    return output_.flushWhenFull();
  }

  bool finish() override {
    if (storeBegun_) script_.endStore();
    script_.finish();
    return output_.flush();
  }

 private:
  OutputWriter output_;
  PostgresScript script_;  // writes into output_
  bool storeBegun_ = false;
};

// The damage report's line `line` about the store `directory`, as said
// when several stores are read: "shop7/QZSALES.DAT: ..." for a line about
// the sales file, "shop7: ..." for any other.
std::string storeDamageLine(const std::string& directory, const std::string& line) {
  return line.starts_with(kSalesFileName) ? storePath(directory, line) : directory + ": " + line;
}

}  // namespace

Result<ExportEnding> exportStore(const ExportOptions& options, const ExportTarget& target) {
  // Every store's files opened before anything is written: a store that
  // cannot be read fails the run while nothing of it is out.
  std::vector<std::unique_ptr<StorePass>> passes;
  if (target.stores.empty()) passes.push_back(std::make_unique<StorePass>(".", StoreAccess::kReadable));
  for (const StoreFiles& files : target.stores)
    passes.push_back(std::make_unique<StorePass>(files, StoreAccess::kReadable));
  const bool severalStores = passes.size() > 1;
  std::uint32_t invoiceCount = 0;
  std::vector<FileIdentity> storeFiles;
  for (const std::unique_ptr<StorePass>& pass : passes) {
    if (target.listed) target.listed(pass->files());
    if (!pass->salesOpened()) {
      sayLine(target.error, severalStores ? pass->files().directory() + ": " + kSalesFileMissingMessage
                                          : std::string(kSalesFileMissingMessage));
      return Status::failure(StatusCode::kMissing, kSalesFileMissingMessage);
    }
    invoiceCount += pass->invoiceCount();
    if (isFileForm(options.format)) {
      if (const std::optional<std::string> name =
              storeFileOfOutput(options.outputFile, target.outputDirectory, pass->files())) {
        const std::string message =
            "--output " + options.outputFile + " would be " + *name + " of the store being read";
        sayLine(target.error, message);
        return Status::failure(message);
      }
      const std::vector<FileIdentity> identities = pass->files().identities();
      storeFiles.insert(storeFiles.end(), identities.begin(), identities.end());
    }
  }

  std::unique_ptr<InvoiceWriter> writer;
  const bool storeColumn = severalStores || options.storeColumn;
  FileFormWriter* database = nullptr;
  if (isFileForm(options.format)) {
    std::unique_ptr<FileFormWriter> made;
    if (options.format == ExportFormat::kXlsx) {
      made = std::make_unique<WorkbookWriter>(options, target, storeFiles, storeColumn);
    } else {
      made = std::make_unique<DatabaseWriter>(options, target, std::move(storeFiles));
    }
    if (const Status begun = made->begin(); !begun) return begun;
    database = made.get();
    writer = std::move(made);
  } else if (options.format == ExportFormat::kPostgres) {
    writer = std::make_unique<PostgresWriter>(options, target);
  } else {
    writer = std::make_unique<StreamWriter>(options, target, storeColumn);
  }

  ProgressLine progress(target.error, target.showProgress, target.now, "exported", invoiceCount);
  std::uint32_t exportedBefore = 0;
  const auto exported = std::make_unique<ExportedInvoice>();
  const auto failed = [&](std::uint32_t position) {
    progress.finish(exportedBefore + position);
    // What failed has been told: by the output's writer, or by the
    // database as it found its file taken.
    return database != nullptr && database->outputExists()
               ? Status::failure(StatusCode::kExists, "the database's file appeared while it was made")
               : Status::failure("the output could not be written");
  };
  for (const std::unique_ptr<StorePass>& pass : passes) {
    if (!writer->beginStore(*pass)) return failed(0);
    ExportCatalog catalog(pass->categories(), options.format, options.delimiter);
    while (const Invoice* invoice = pass->next()) {
      // The record's damage is noted, and the catalogue reads its
      // categories through the same cache: no file is read twice.
      fillExportedInvoice(*exported, pass->position(), *invoice, catalog, pass->config(), options.cardNumbers);
      if (!writer->add(*exported)) return failed(pass->position());
      progress.update(exportedBefore + pass->position());
    }
    pass->finish();
    exportedBefore += pass->position();
  }
  if (!writer->finish()) return failed(0);
  progress.finish(exportedBefore);
  bool damaged = false;
  for (const std::unique_ptr<StorePass>& pass : passes) {
    for (const std::string& line : damageReport(pass->damage().damage())) {
      sayLine(target.error, severalStores ? storeDamageLine(pass->files().directory(), line) : line);
      damaged = true;
    }
  }
  return damaged ? ExportEnding::kDamaged : ExportEnding::kWritten;
}

Result<ExportEnding> exportStore(const ExportOptions& options, int outputDirectory,
                                 std::function<void(const StoreFiles&)> listed, std::vector<StoreFiles> stores) {
  ::signal(SIGPIPE, SIG_IGN);
  // A file grown past the size limit (ulimit -f) is a failed write too, not
  // a death that would leave a database half made.
  ::signal(SIGXFSZ, SIG_IGN);
  ExportTarget target;
  target.outputDirectory = outputDirectory;
  target.listed = std::move(listed);
  target.stores = std::move(stores);
  const bool toTerminal = !isFileForm(options.format) && ::isatty(STDOUT_FILENO) == 1;
  target.showProgress = ::isatty(STDERR_FILENO) == 1 && !toTerminal;
  return exportStore(options, target);
}

}  // namespace tesselink
