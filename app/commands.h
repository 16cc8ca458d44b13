// The program's commands, each returning the program's exit status.
//
// The viewer and print read one store, in its directory (main has entered
// it). The export and the check, and every command that reads whole
// stores, take a run's stores as a std::vector<StoreFiles>: one per -C (or
// --store), in the order given, each listed once by main with
// listStoreFiles(dir) from the directory the program was started in, so
// that each store file is opened by its path (StoreFiles::path) and a
// relative output file stays where the program started; directory() is
// the directory as given after -C ("." when none was given, the vector
// then holding that one store). A store's id, where an output numbers the
// stores, is 1 + its place in that order (or, under --update, the one the
// database has for its directory). Each directory has been entered and
// listed, and the standard streams held to every store's files, before
// the command is called.
#ifndef TESSELINK_APP_COMMANDS_H_
#define TESSELINK_APP_COMMANDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "sales/store_pass.h"
#include "viewer/viewer.h"

namespace tesselink {

// The viewer on the terminal (app/view_command.cpp).
int viewCommand(const CommandLine& line, StoreFiles files);

// The viewer's run as the program ends it: kExitOk after Esc;
// kExitSalesFileMissing, its message written at start-up; kExitUsage, with
// "tesselink: " and the back end's one-line reason on standard error, when
// the back end cannot be used (no screen shown) or failed (after the
// display is handed back). With `invoice`, the viewer opens on the record
// it names (selectedRecord) instead of the first; when the store holds
// none, "tesselink: " and noSuchInvoiceText go to standard error and the
// status is kExitNoSuchInvoice, before the back end is asked or shown
// anything.
int viewStore(Viewer& viewer, const std::optional<InvoiceSelector>& invoice = std::nullopt);

// The record that `selector` names among the records the pass's sales file
// counts: the first whose stored invoiceNumber is the number, or the place
// counted from 1 among the counted records the file holds
// (countedRecordsHeld: a place behind the end of a file shorter than its
// count names none). Nothing when there is none, or the file did not open.
std::optional<std::uint16_t> selectedRecord(const InvoiceSelector& selector, StorePass& pass);

// What to say, in one line without its end, when the store holds no
// invoice that `selector` names, its header counting `invoiceCount` records
// of which the file holds `recordsHeld` (countedRecordsHeld): "no invoice
// numbered 12345 in QZSALES.DAT", "no invoice at position 7 in QZSALES.DAT,
// which holds 6", or, when the file holds fewer records than its header
// counts, "no invoice at position 300: the header counts 320 invoices, the
// file holds 5 records".
std::string noSuchInvoiceText(const InvoiceSelector& selector, std::uint16_t invoiceCount, std::uint16_t recordsHeld);

// `tesselink export` (app/export_command.cpp) of `stores`, in order, to
// standard output or to the database --output names (relative to the
// directory the program was started in).
int exportCommand(const CommandLine& line, std::vector<StoreFiles> stores);

// `tesselink report` (app/report_command.cpp) over `stores`, each a
// listing made by main, in the order given: the figures in
// line.reportOptions' form on standard output, or in its --output FILE (an
// OutputFile, relative to the directory the program was started in, never
// a file of any store).
// kExitOk once written; kExitSalesFileMissing when a store's sales file
// cannot be opened; kExitWriteFailed when the output cannot be written or
// made, each told in one line on standard error (a closed pipe without a
// word).
int reportCommand(const CommandLine& line, std::vector<StoreFiles> stores);

// Says on standard error, once and before any screen is shown, which file
// is read for each store file that is missing under its own name and there
// under two or more names in other letter cases (app/store_names.cpp): of
// the listing `files`.
void sayStoreFileCaseChoices(const StoreFiles& files);

// `tesselink check` (app/check_command.cpp), of each of `stores` in turn:
// the findings of line.checkLevel and above, then the summary of every
// finding, on standard output in line.checkFormat. With several stores,
// each finding names its file behind its store's directory
// ("shop7/QZSALES.DAT:12: ..."), and a summary line for each store (after
// its findings, beginning with its directory) comes before the one of all.
// Each store is checked on its own: an invoice number met in two stores is
// no finding. kExitOk when no finding is above notice level, kExitFindings
// when one is, kExitWriteFailed when standard output is closed or fails (a
// closed pipe ends it without a word).
int checkCommand(const CommandLine& line, std::vector<StoreFiles> stores);

// `tesselink print` (app/print_command.cpp), over the listing `files`: the printout page of the
// invoice line.invoice names, or of every invoice (line.allInvoices), in
// line.printEncoding with card numbers as line.cardNumbers says, on
// standard output. kExitOk once every page is
// written; kExitSalesFileMissing, with one line on standard error, when the
// sales file cannot be opened, the invoice is not in it, or (--all) the file
// ends before its count of invoices, after the pages it holds; and
// kExitWriteFailed when standard output is closed or a write to it fails,
// with one line on standard error unless the failure is a closed pipe.
int printCommand(const CommandLine& line, StoreFiles files);

}  // namespace tesselink

#endif  // TESSELINK_APP_COMMANDS_H_
