// The report command: the figures of the stores, as text or HTML, on
// standard output or in a file.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/exit_status.h"
#include "base/output_writer.h"
#include "base/progress_line.h"
#include "base/write_all.h"
#include "export/output_file.h"
#include "report/report_figures.h"
#include "report/report_output.h"
#include "sales/store_damage.h"

namespace tesselink {

namespace {

// The result of writeAll() is dropped, so a message that cannot be written never changes the exit
// status.
void sayLine(const std::string& message) { (void)writeAll(STDERR_FILENO, "tesselink: " + message + "\n"); }

// Whether the locale's characters are UTF-8, for the text's bars.
bool utf8Locale() {
  // Until setlocale() is called a program runs in the "C" locale, and nl_langinfo() would describe
  // that one. The empty name takes the character type from the environment instead.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Writes `text` into the file options.outputFile names, made as an
// OutputFile that none of the stores' files may be.
int writeReportFile(const ReportOptions& options, const std::vector<StoreFiles>& stores, const std::string& text) {
  std::vector<FileIdentity> protectedFiles;
  for (const StoreFiles& files : stores) {
    // The path is checked against each store before the OutputFile is made, so a clash found here
    // ends the command with nothing begun. The identities gathered below serve OutputFile's own
    // check, which answers with kProtected.
    if (const std::optional<std::string> name = storeFileOfOutput(options.outputFile, AT_FDCWD, files)) {
      sayLine("--output " + options.outputFile + " would be " + *name + " of the store being read");
      return kExitWriteFailed;
    }
    for (FileIdentity& identity : files.identities()) protectedFiles.push_back(std::move(identity));
  }
  OutputFile file(AT_FDCWD, options.outputFile, options.replace, std::move(protectedFiles));
  // Turns a failure of begin() or commit() into its message and the exit status. Only kExists gets
  // the hint about --force, since no other failure is one of replacing a file.
  const auto failed = [](const Status& failure) {
    if (failure.code() == StatusCode::kExists) {
      sayLine(failure.message() + "; give --force to replace it");
    } else if (failure.code() == StatusCode::kProtected) {
      sayLine("--output " + failure.message() + " of the store being read");
    } else {
      sayLine(failure.text());
    }
    return kExitWriteFailed;
  };
  if (const Status begun = file.begin(); !begun) return failed(begun);
  // A failed write returns before commit(), so a partly written report is never committed.
  if (const int error = writeAll(file.fd(), text); error != 0) {
    sayLine("cannot write " + file.path() + ": " + std::strerror(error));
    return kExitWriteFailed;
  }
  if (const Status committed = file.commit(); !committed) return failed(committed);
  return kExitOk;
}

}  // namespace

// Each store is read in one pass into the same builder, and the report is rendered and written
// only after the last. A store without a sales file therefore ends the command with no report at
// all, even when earlier stores were read.
int reportCommand(const CommandLine& line, std::vector<StoreFiles> stores) {
  const ReportOptions& options = line.reportOptions;
  const bool toTerminal = options.outputFile.empty() && ::isatty(STDOUT_FILENO) == 1;
  std::uint32_t total = 0;
  ReportBuilder builder(options.period);
  std::uint32_t before = 0;  // the records of the stores read before
  for (StoreFiles& files : stores) {
    sayStoreFileCaseChoices(files);
    StorePass pass(files, StoreAccess::kReadable);
    if (!pass.salesOpened()) {
      // With several stores the message names the store that has none.
      sayLine(stores.size() > 1 ? files.directory() + ": " + kSalesFileMissingMessage : kSalesFileMissingMessage);
      return kExitSalesFileMissing;
    }
    // The total grows as stores are opened. With stores of 100 and 50 invoices the first line
    // counts up to 100, the second from 100 up to 150.
    total += pass.invoiceCount();
    ProgressLine progress(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1 && !toTerminal, std::chrono::steady_clock::now,
                          "read", total);
    builder.addStore(pass, files.directory(), [&](std::uint32_t done) { progress.update(before + done); });
    // Adds the position reached, not the header's count, so a pass that stops early leaves the
    // line below its total.
    before += pass.position();
    progress.finish(before);
  }
  const ReportFigures figures = builder.finish();
  // The locale is asked only for the text format, also when that text goes to a file.
  const std::string text = options.format == ReportFormat::kHtml
                               ? reportHtml(figures)
                               : reportText(figures, utf8Locale() ? BarGlyphs::kBlocks : BarGlyphs::kHashes);
  if (!options.outputFile.empty()) return writeReportFile(options, stores, text);
  OutputWriter output(STDOUT_FILENO, STDERR_FILENO, "the report", 0);
  output.buffer().append(text);
  return output.flush() ? kExitOk : kExitWriteFailed;
}

}  // namespace tesselink
