/*
 * Checks how an argument list becomes a CommandLine, which usage errors it gives, and what the
 * usage and version texts hold. Most tests are tables: a row holds the words after the program's
 * name with the fields expected, and a loop parses each row and compares. The words go through
 * parse(), except in the code page tests, which call parseCommandLine themselves so that they can
 * pass a value for the environment variable. The tests share no state and may run in any order.
 * They create no store or file, so the directory and file names in the rows are only words to the
 * parser.
 */
#include "app/command_line.h"

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tesselink {
namespace {

// The vector converts to the span that parseCommandLine takes, so the words are not copied; an
// empty vector stands for a start without arguments. The second parameter keeps its default
// nullptr, so a code page set in the environment of the test run cannot change a result.
CommandLine parse(const std::vector<const char*>& words) { return parseCommandLine(words); }

// The command line of `words`, for the trace of a failing case.
std::string commandText(const std::vector<const char*>& words) {
  std::string text = "tesselink";
  // The words are joined without quotes, so {"-C", "a b"} and {"-C", "a", "b"} read alike. That is
  // enough for a trace, but the text is no basis for a comparison.
  for (const char* word : words) text += std::string(" ") + word;
  return text;
}

// A row of the first table. The words are plain pointers, which is sound because the rows hold
// string literals that live as long as the program. A row that is no export still names a format:
// kCsv, the value exportOptions.format keeps when nothing sets it.
struct Case {
  std::vector<const char*> words;
  Command command;
  std::string storeDirectory;
  ExportFormat format;
};

TEST(CommandLine, ParsesEveryFormOfTheViewerAndTheExport) {
  // The rows cover the ways to attach a value (next word, joined to the letter, after '='), the
  // subcommand word before and after the options, and the last value winning: "-C a --store b"
  // gives "b", whichever spelling came first. After "--" a word is no longer an option, so {"--",
  // "export"} is still the export, while in {"--", "-C", "x"} the "-C" is a stray argument and a
  // usage error.
  const Case cases[] = {
      {{}, Command::kView, "", ExportFormat::kCsv},
      {{"-C", "shop"}, Command::kView, "shop", ExportFormat::kCsv},
      {{"-Cshop"}, Command::kView, "shop", ExportFormat::kCsv},
      {{"--store", "/srv/shop"}, Command::kView, "/srv/shop", ExportFormat::kCsv},
      {{"--store=/srv/shop"}, Command::kView, "/srv/shop", ExportFormat::kCsv},
      {{"export", "-C", "a", "--store", "b"}, Command::kExport, "b", ExportFormat::kCsv},
      {{"-C", "-x"}, Command::kView, "-x", ExportFormat::kCsv},  // a value may look like an option
      {{"--", "-C", "x"}, Command::kUsageError, "", ExportFormat::kCsv},
      {{"export"}, Command::kExport, "", ExportFormat::kCsv},
      {{"export", "--format", "jsonl"}, Command::kExport, "", ExportFormat::kJsonl},
      {{"export", "--format=csv", "-C", "shop"}, Command::kExport, "shop", ExportFormat::kCsv},
      {{"-C", "shop", "export", "--format=jsonl"}, Command::kExport, "shop", ExportFormat::kJsonl},
      {{"export", "--format", "jsonl", "--format", "csv"}, Command::kExport, "", ExportFormat::kCsv},
      {{"--", "export"}, Command::kExport, "", ExportFormat::kCsv},
      {{"export", "--format", "sqlite", "--output", "x.db"}, Command::kExport, "", ExportFormat::kSqlite},
      {{"export", "--output=x.db", "--format=sqlite", "-C", "shop"}, Command::kExport, "shop", ExportFormat::kSqlite},
      {{"export", "--format", "postgres", "-C", "shop"}, Command::kExport, "shop", ExportFormat::kPostgres},
      {{"--help"}, Command::kHelp, "", ExportFormat::kCsv},
      {{"-h"}, Command::kHelp, "", ExportFormat::kCsv},
      {{"--version"}, Command::kVersion, "", ExportFormat::kCsv},
      {{"export", "--help"}, Command::kHelp, "", ExportFormat::kCsv},
      {{"--help", "--no-such"}, Command::kHelp, "", ExportFormat::kCsv},  // acted on when met
      {{"export", "--version"}, Command::kVersion, "", ExportFormat::kCsv},
      {{"-n", "1001"}, Command::kView, "", ExportFormat::kCsv},
      {{"--invoice=#5", "-C", "shop"}, Command::kView, "shop", ExportFormat::kCsv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(commandText(c.words));
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, c.command) << line.error;
    // For a usage error only the command is compared. The row's directory and format are fillers
    // there, and the check below for an empty error would fail by design.
    if (line.command == Command::kUsageError) continue;
    EXPECT_EQ(line.storeDirectory, c.storeDirectory);
    EXPECT_EQ(line.exportOptions.format, c.format);
    EXPECT_EQ(line.error, "");
  }
}

// The export and the check read every store named, in order; the update
// and the store column are the export's.
TEST(CommandLine, TakesEveryStoreOfTheExportAndTheCheckInOrder) {
  // One store stands before the subcommand word and two after it, in three spellings. The list
  // must come out as b, a, c: the order of the command line, not sorted and not grouped by
  // spelling.
  const CommandLine check = parse({"-C", "b", "check", "--store", "a", "-Cc"});
  ASSERT_EQ(check.command, Command::kCheck) << check.error;
  EXPECT_EQ(check.storeDirectories, (std::vector<std::string>{"b", "a", "c"}));
  const CommandLine update = parse({"export", "--format=sqlite", "--output=chain.db", "--update", "-C", "shop7"});
  // ASSERT rather than EXPECT, as the fields below mean nothing once the words have been refused;
  // the streamed error then says why they were.
  ASSERT_EQ(update.command, Command::kExport) << update.error;
  EXPECT_TRUE(update.exportOptions.update);
  EXPECT_EQ(update.storeDirectories, (std::vector<std::string>{"shop7"}));
  const CommandLine column = parse({"export", "--store-column"});
  ASSERT_EQ(column.command, Command::kExport) << column.error;
  EXPECT_TRUE(column.exportOptions.storeColumn);
  // Without -C the list stays empty instead of holding a "." entry, so whoever walks it has to
  // take an empty list as the current directory.
  EXPECT_TRUE(parse({"export"}).storeDirectories.empty());
}

TEST(CommandLine, ParsesTheCheckAndItsFormats) {
  // In the third row --format comes before the word "check", so its value cannot be judged until
  // the command is known: "jsonl" is a form of both the check and the export, and must end up in
  // checkFormat here.
  const struct {
    std::vector<const char*> words;
    std::string storeDirectory;
    CheckFormat format;
  } cases[] = {
      {{"check"}, "", CheckFormat::kText},
      {{"check", "--format", "jsonl"}, "", CheckFormat::kJsonl},
      {{"--format=jsonl", "-C", "shop", "check"}, "shop", CheckFormat::kJsonl},
      {{"check", "--format", "jsonl", "--format=text"}, "", CheckFormat::kText},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, Command::kCheck) << line.error;
    EXPECT_EQ(line.storeDirectory, c.storeDirectory);
    EXPECT_EQ(line.checkFormat, c.format);
    // Both commands spell the option --format but keep it in separate fields. A parser that stored
    // the value in both would pass the line above and fail here.
    EXPECT_EQ(line.exportOptions.format, ExportFormat::kCsv) << "the export's format is untouched";
  }
}

TEST(CommandLine, TakesTheExportsRowsCardNumbersAndDatabaseFile) {
  // The defaults matter as much as the options: rows per invoice line, only the last four digits
  // of a card number, no output file, and no leave to replace one.
  const CommandLine plain = parse({"export"});
  EXPECT_EQ(plain.exportOptions.rows, ExportRows::kLines);
  EXPECT_EQ(plain.exportOptions.cardNumbers, CardNumbers::kLastFour);
  EXPECT_EQ(plain.exportOptions.outputFile, "");
  EXPECT_FALSE(plain.exportOptions.replace);

  const CommandLine rows = parse({"export", "--rows", "invoices", "--card-numbers=full"});
  EXPECT_EQ(rows.command, Command::kExport) << rows.error;
  EXPECT_EQ(rows.exportOptions.rows, ExportRows::kInvoices);
  EXPECT_EQ(rows.exportOptions.cardNumbers, CardNumbers::kFull);
  // The last value wins even when it leads back to the default: "invoices" followed by "lines"
  // gives kLines. The first value must therefore leave no trace.
  const CommandLine again = parse({"export", "--rows=invoices", "--rows", "lines", "--card-numbers", "last4"});
  EXPECT_EQ(again.exportOptions.rows, ExportRows::kLines);
  EXPECT_EQ(again.exportOptions.cardNumbers, CardNumbers::kLastFour);

  const CommandLine europe = parse({"export", "--delimiter", ";", "--bom"});
  EXPECT_EQ(europe.command, Command::kExport) << europe.error;
  EXPECT_EQ(europe.exportOptions.delimiter, ';');
  EXPECT_TRUE(europe.exportOptions.byteOrderMark);
  // The tab is given by the word "tab" and stored as the character itself, which spares the user
  // from typing a real tab in a shell.
  EXPECT_EQ(parse({"export", "--delimiter=tab"}).exportOptions.delimiter, '\t');
  // Naming the default delimiter outright is accepted with csv, so the option's presence alone is
  // no fault there.
  EXPECT_EQ(parse({"export", "--format=csv", "--delimiter", ","}).exportOptions.delimiter, ',');
  const CommandLine workbook = parse({"export", "--format", "xlsx", "--output", "sales.xlsx"});
  EXPECT_EQ(workbook.command, Command::kExport) << workbook.error;
  EXPECT_EQ(workbook.exportOptions.format, ExportFormat::kXlsx);

  const CommandLine database = parse({"export", "--format", "sqlite", "--output", "/srv/sales.db", "--force"});
  EXPECT_EQ(database.command, Command::kExport) << database.error;
  EXPECT_EQ(database.exportOptions.format, ExportFormat::kSqlite);
  EXPECT_EQ(database.exportOptions.outputFile, "/srv/sales.db");
  EXPECT_TRUE(database.exportOptions.replace);

  // The default schema is filled in by the parser, so code that writes the script finds a name in
  // the field even when --schema is not given.
  EXPECT_EQ(parse({"export", "--format=postgres"}).exportOptions.schema, "public");
  // A name is taken as given, whatever it holds: the script quotes it.
  const CommandLine script = parse({"export", "--format=postgres", "--schema", "x\"; DROP TABLE stores; --"});
  EXPECT_EQ(script.command, Command::kExport) << script.error;
  EXPECT_EQ(script.exportOptions.schema, "x\"; DROP TABLE stores; --");
}

// The viewer and print keep card numbers off paper as the export keeps
// them out of its rows, and take the same option to print them whole.
TEST(CommandLine, CardNumbersGoWithTheViewerTheExportAndPrint) {
  // The choice is held twice, in CommandLine::cardNumbers and in exportOptions.cardNumbers, and
  // the loop compares both for every command so that they cannot drift apart. The row with "full"
  // before the word "print" and "last4" after it shows that the last value wins across the
  // subcommand word too.
  const struct {
    std::vector<const char*> words;
    Command command;
    CardNumbers cardNumbers;
  } cases[] = {
      {{}, Command::kView, CardNumbers::kLastFour},
      {{"--card-numbers", "full"}, Command::kView, CardNumbers::kFull},
      {{"-C", "x", "--card-numbers=full"}, Command::kView, CardNumbers::kFull},
      {{"print", "--all"}, Command::kPrint, CardNumbers::kLastFour},
      {{"print", "--all", "--card-numbers", "full"}, Command::kPrint, CardNumbers::kFull},
      {{"--card-numbers=full", "print", "-n", "1", "--card-numbers=last4"}, Command::kPrint, CardNumbers::kLastFour},
      {{"export", "--card-numbers", "full"}, Command::kExport, CardNumbers::kFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(commandText(c.words));
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, c.command) << line.error;
    EXPECT_EQ(line.cardNumbers, c.cardNumbers);
    EXPECT_EQ(line.exportOptions.cardNumbers, c.cardNumbers) << "the export reads the same choice";
  }
}

// check --level: the findings from that level up; every level by default.
TEST(CommandLine, CheckLevelNamesTheLeastFindingWritten) {
  // kNotice is the lowest level, so a plain check leaves no finding out.
  EXPECT_EQ(parse({"check"}).checkLevel, FindingLevel::kNotice);
  // The option may stand before its command, and of two levels the last is kept even when it is
  // the milder: "error" then "warning" gives kWarning, not the stricter of the two.
  const struct {
    std::vector<const char*> words;
    FindingLevel level;
  } cases[] = {
      {{"check", "--level", "warning"}, FindingLevel::kWarning},
      {{"check", "--level=error"}, FindingLevel::kError},
      {{"--level", "notice", "check"}, FindingLevel::kNotice},
      {{"check", "--level", "error", "--level", "warning", "--format", "jsonl"}, FindingLevel::kWarning},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, Command::kCheck) << line.error;
    EXPECT_EQ(line.checkLevel, c.level) << c.words.back();
  }
}

// "tesselink export --help" is about the export: its forms and its options,
// not the viewer's keys nor the other commands.
TEST(CommandLine, HelpAfterACommandIsThatCommandsOwn) {
  // kView stands here for "no command given before --help" and selects the whole help. In the next
  // line "export" follows --help, so it is not reached and the result is the same.
  EXPECT_EQ(parse({"--help"}).helpCommand, Command::kView);
  EXPECT_EQ(parse({"--help", "export"}).helpCommand, Command::kView) << "acted on when met";
  // The parts in `shown` must occur in that command's help and those in `notShown` must not. Both
  // are plain substring searches, so an entry such as "--all" also forbids any longer option that
  // begins with it. Adding an option to one command's help may therefore need a look at the
  // `notShown` lists of the others.
  const struct {
    std::vector<const char*> words;
    Command command;
    std::vector<const char*> shown;
    std::vector<const char*> notShown;
  } cases[] = {
      {{"export", "--help"},
       Command::kExport,
       {"Usage: tesselink export [--format csv|jsonl]", "tesselink export --format xlsx --output FILE", "--rows ROWS",
        "--card-numbers HOW", "--output FILE", "--force", "-C DIR, --store DIR", "Exit status:"},
       {"tesselink check", "tesselink print", "PgDn", "--print-encoding", "--level", "--all"}},
      {{"-C", "shop", "check", "-h"},
       Command::kCheck,
       {"Usage: tesselink check [--format text|jsonl] [--level LEVEL] [-C DIR]", "--level LEVEL", "man tesselink",
        "--format FORMAT", "Exit status:"},
       {"tesselink export", "tesselink print", "PgDn", "--rows", "--card-numbers", "--print-encoding"}},
      {{"print", "--help"},
       Command::kPrint,
       {"Usage: tesselink print [-C DIR] (--invoice N | --invoice '#P' | --all)", "--print-encoding E", "--all",
        "--card-numbers HOW", "-n N, --invoice N", "Exit status:"},
       {"tesselink export", "tesselink check", "PgDn", "--rows", "--level", "--format"}},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, Command::kHelp) << line.error;
    EXPECT_EQ(line.helpCommand, c.command);
    // The text is asked for with the expected command, not with line.helpCommand, so a wrong
    // helpCommand fails once above and does not drag the text checks down with it.
    const std::string usage = usageText(c.command);
    SCOPED_TRACE(usage);
    for (const char* part : c.shown) EXPECT_NE(usage.find(part), std::string::npos) << part;
    for (const char* part : c.notShown) EXPECT_EQ(usage.find(part), std::string::npos) << part;
    // Walks the text line by line: `end` is the next line end, and end - start the line's length
    // without it. For "ab\ncd\n" the lengths are 2 and 2, then the search from 6 finds nothing and
    // the loop ends. A last line without a line end would not be measured, and the length counts
    // bytes, not characters.
    for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    }
  }
}

// The whole message is compared, so rewording an error means changing its row here. The rows also
// fix which fault is reported when the words allow several: {"--bogus", "--help"} gives the
// unknown option, since the parse ends at the first fault and never comes to --help.
TEST(CommandLine, UsageErrorsNameTheFaultyWordInOneLine) {
  // One byte past what PostgreSQL keeps of a name.
  const std::string kLongName(64, 's');
  // One row keeps kLongName.c_str(), a pointer into that string, so kLongName has to be declared
  // before the table and stay unchanged until the loop is done. Its 64 bytes are one more than the
  // 63 named in the error.
  const struct {
    std::vector<const char*> words;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--storehouse"}, "unknown option '--storehouse'"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"shop"}, "unexpected argument 'shop'"},
      {{"export", "export"}, "unexpected argument 'export'"},
      {{"export", "extra"}, "unexpected argument 'extra'"},
      {{"-C"}, "option '-C' needs a value"},
      {{"export", "--store"}, "option '--store' needs a value"},
      {{"export", "--format"}, "option '--format' needs a value"},
      {{"--store="}, "empty store directory given to --store="},
      {{"export", "--format", "xml"}, "unknown export format 'xml' (csv, jsonl, sqlite, xlsx or postgres)"},
      {{"--format", "csv"}, "--format belongs to the export, check and report commands"},
      {{"check", "--format", "csv"}, "unknown check format 'csv' (text or jsonl)"},
      {{"--format=text", "export"}, "unknown export format 'text' (csv, jsonl, sqlite, xlsx or postgres)"},
      {{"check", "export"}, "unexpected argument 'export'"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},  // the first fault ends the parse
      {{"print"}, "print needs --invoice N, --invoice '#P' or --all"},
      {{"print", "--invoice", "1", "--all"}, "print takes --invoice or --all, not both"},
      {{"print", "--invoice", "#0"}, "invalid invoice '#0' (a number, or '#' and a position from 1 to 65535)"},
      {{"print", "--invoice"}, "option '--invoice' needs a value"},
      {{"print", "--all", "--print-encoding", "latin1"}, "unknown print encoding 'latin1' (utf-8, store or cp437)"},
      {{"print", "--all", "--format", "csv"}, "--format belongs to the export, check and report commands"},
      {{"export", "--print-encoding", "cp437"}, "--print-encoding belongs to the viewer and the print command"},
      {{"export", "--all"}, "--all belongs to the print command"},
      {{"check", "--invoice", "1"}, "--invoice belongs to the viewer and the print command"},
      {{"print", "export"}, "unexpected argument 'export'"},
      {{"-n"}, "option '-n' needs a value"},
      {{"--invoice", "12a"}, "invalid invoice '12a' (a number, or '#' and a position from 1 to 65535)"},
      {{"-n#0"}, "invalid invoice '#0' (a number, or '#' and a position from 1 to 65535)"},
      {{"export", "-n", "5"}, "--invoice belongs to the viewer and the print command"},
      {{"export", "--rows", "all"}, "unknown rows 'all' (lines or invoices)"},
      {{"-C", "a", "--store=b"}, "the viewer reads one store: --store given twice"},
      {{"print", "--all", "-Ca", "-Cb"}, "print reads one store: -C given twice"},
      {{"check", "-C", "a", "-C", "b", "-C", "a"}, "store directory 'a' given twice"},
      {{"export", "--update"}, "--update belongs to --format sqlite"},
      {{"export", "--format=sqlite", "--output=x.db", "--update", "--force"},
       "--update and --force do not go together"},
      {{"export", "--format=sqlite", "--output=x.db", "--store-column"},
       "--store-column belongs to --format csv, jsonl and xlsx (the databases always name the store)"},
      {{"export", "--format", "postgres", "--store-column"},
       "--store-column belongs to --format csv, jsonl and xlsx (the databases always name the store)"},
      {{"check", "--update"}, "--update belongs to the export command"},
      {{"export", "--card-numbers", "some"}, "unknown card numbers 'some' (last4 or full)"},
      {{"--rows", "lines"}, "--rows belongs to the export command"},
      {{"check", "--card-numbers=full"}, "--card-numbers belongs to the viewer, the export and the print command"},
      {{"--version", "extra"}, "unexpected argument 'extra' after --version"},
      {{"--version", "--help"}, "unexpected argument '--help' after --version"},
      {{"-C", "shop", "--version", "-C", "x"}, "unexpected argument '-C' after --version"},
      {{"check", "--level", "info"}, "unknown level 'info' (error, warning or notice)"},
      {{"check", "--level"}, "option '--level' needs a value"},
      {{"--level", "error"}, "--level belongs to the check command"},
      {{"export", "--level=warning"}, "--level belongs to the check command"},
      {{"check", "--output", "x.db"}, "--output belongs to the export command"},
      {{"export", "--format", "sqlite"}, "--format sqlite needs --output FILE"},
      {{"export", "--output", "x.db"},
       "--output belongs to --format sqlite and xlsx (csv, jsonl and postgres go to standard output)"},
      {{"export", "--format=jsonl", "--output=x.db"},
       "--output belongs to --format sqlite and xlsx (csv, jsonl and postgres go to standard output)"},
      {{"export", "--format", "sqlite", "--output", "x.db", "--rows", "lines"},
       "--rows does not go with --format sqlite, whose database holds both"},
      {{"export", "--force"}, "--force belongs to --output"},
      {{"export", "--schema", "shop"}, "--schema belongs to --format postgres"},
      {{"check", "--schema", "shop"}, "--schema belongs to the export command"},
      {{"export", "--format", "postgres", "--schema="}, "invalid --schema: an empty name"},
      {{"export", "--format", "postgres", "--schema", kLongName.c_str()},
       "invalid --schema: a name longer than 63 bytes"},
      {{"export", "--format", "postgres", "--rows", "lines"},
       "--rows does not go with --format postgres, whose script loads both"},
      {{"export", "--format", "xlsx"}, "--format xlsx needs --output FILE"},
      {{"export", "--format", "xlsx", "--output", "x.xlsx", "--rows", "invoices"},
       "--rows does not go with --format xlsx, whose workbook holds both"},
      {{"export", "--delimiter", "|"}, "unknown delimiter '|' (',', ';' or tab)"},
      {{"export", "--delimiter"}, "option '--delimiter' needs a value"},
      {{"export", "--format", "jsonl", "--delimiter=;"}, "--delimiter belongs to --format csv"},
      {{"export", "--format", "xlsx", "--output", "x.xlsx", "--bom"}, "--bom belongs to --format csv"},
      {{"check", "--bom"}, "--bom belongs to the export command"},
      {{"export", "--format", "sqlite", "--output="}, "empty file name given to --output="},
      {{"export", "--output"}, "option '--output' needs a value"},
      {{"export", "--force=yes"}, "unknown option '--force=yes'"},
      {{"report", "--format", "csv"}, "unknown report format 'csv' (text or html)"},
      {{"report", "--from", "1993-02-30"}, "invalid date '1993-02-30' given to --from (YYYY-MM-DD)"},
      {{"report", "--to=93-1-6"}, "invalid date '93-1-6' given to --to (YYYY-MM-DD)"},
      {{"report", "--from", "1582-10-14"}, "invalid date '1582-10-14' given to --from (YYYY-MM-DD)"},
      {{"report", "--from", "1993-02-01", "--to", "1993-01-31"}, "--to 1993-01-31 is before --from 1993-02-01"},
      {{"export", "--from", "1993-02-01"}, "--from belongs to the report command"},
      {{"--to", "1993-02-01"}, "--to belongs to the report command"},
      {{"report", "--force"}, "--force belongs to --output"},
      {{"report", "--rows", "lines", "--output", "r.txt"}, "--rows belongs to the export command"},
      {{"report", "--card-numbers", "full"}, "--card-numbers belongs to the viewer, the export and the print command"},
  };
  // Whether an option suits its command is judged by the command finally found, not by the order
  // of the words: "--format=text export" is refused with the export's list of formats. Among the
  // dates, 1993-02-30 has the right form but is no day of the calendar, 93-1-6 lacks the full
  // digits, and 1582-10-14 lies one day before the Gregorian calendar starts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, Command::kUsageError);
    // Some messages repeat the spelling that was typed and others the option's long name. A second
    // store given as --store=b is reported as "--store given twice" and one given as -Cb as "-C
    // given twice", but "export -n 5" is answered with "--invoice belongs to ...".
    EXPECT_EQ(line.error, c.error);
  }
}

// The report shares --format, --output and --force with the export but keeps them in
// reportOptions. The third row puts two of them before the word "report", so the parser must not
// settle whose they are until it has the command.
TEST(CommandLine, TakesTheReportsFormPeriodAndFile) {
  const struct {
    std::vector<const char*> words;
    ReportFormat format;
    // An end of the period that is not given stays empty rather than becoming a very early or late
    // date. The dates are compared as year, month and day; 2000-02-29 is accepted because 2000,
    // divisible by 400, is a leap year.
    std::optional<ReportDate> from, to;
    std::string outputFile;
    bool replace;
  } cases[] = {
      {{"report"}, ReportFormat::kText, std::nullopt, std::nullopt, "", false},
      {{"-C", "shop", "report", "--format=html"}, ReportFormat::kHtml, std::nullopt, std::nullopt, "", false},
      {{"--output", "r.html", "--format", "html", "report", "--force"},
       ReportFormat::kHtml,
       std::nullopt,
       std::nullopt,
       "r.html",
       true},
      {{"report", "--from", "1993-01-06", "--to=1993-12-31"},
       ReportFormat::kText,
       ReportDate{1993, 1, 6},
       ReportDate{1993, 12, 31},
       "",
       false},
      {{"report", "--to", "2000-02-29", "--output=r.txt"},
       ReportFormat::kText,
       std::nullopt,
       ReportDate{2000, 2, 29},
       "r.txt",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(commandText(c.words));
    const CommandLine line = parse(c.words);
    // ASSERT leaves the whole test, so rows after a refused one are not run; the trace above tells
    // which row it was.
    ASSERT_EQ(line.command, Command::kReport) << line.error;
    EXPECT_EQ(line.reportOptions.format, c.format);
    EXPECT_EQ(line.reportOptions.period.from, c.from);
    EXPECT_EQ(line.reportOptions.period.to, c.to);
    EXPECT_EQ(line.reportOptions.outputFile, c.outputFile);
    EXPECT_EQ(line.reportOptions.replace, c.replace);
    // The export's own options stay untouched.
    EXPECT_EQ(line.exportOptions.outputFile, "");
  }
}

TEST(CommandLine, PrintTakesOneChoiceOfInvoicesAndAnEncoding) {
  using Kind = InvoiceSelector::Kind;
  // With --invoice given twice the last one replaces both kind and value: "1" then "#7" gives
  // position 7, not number 7. The encoding "store" is a second word for kCp437, so a caller cannot
  // tell from the field which of the two was typed.
  const struct {
    std::vector<const char*> words;
    std::optional<InvoiceSelector> invoice;
    bool all;
    PrintEncoding encoding;
  } cases[] = {
      {{"print", "--invoice", "10001"}, InvoiceSelector{Kind::kNumber, 10001}, false, PrintEncoding::kUtf8},
      {{"print", "--invoice=#1"}, InvoiceSelector{Kind::kPosition, 1}, false, PrintEncoding::kUtf8},
      {{"-C", "shop", "print", "--all", "--print-encoding", "cp437"}, std::nullopt, true, PrintEncoding::kCp437},
      {{"print", "--all", "--print-encoding=cp437", "--print-encoding=utf-8"},
       std::nullopt,
       true,
       PrintEncoding::kUtf8},
      {{"print", "--invoice", "1", "--invoice", "#7"},
       InvoiceSelector{Kind::kPosition, 7},
       false,
       PrintEncoding::kUtf8},
      {{"--print-encoding", "cp437"}, std::nullopt, false, PrintEncoding::kCp437},  // the viewer's
      {{"print", "--all", "--print-encoding=store"}, std::nullopt, true, PrintEncoding::kCp437},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(commandText(c.words));
    const CommandLine line = parse(c.words);
    // Only a usage error is ruled out here, because one row belongs to the viewer and the others
    // to print. The two lines after the loop check the commands themselves.
    ASSERT_NE(line.command, Command::kUsageError) << line.error;
    EXPECT_EQ(line.invoice, c.invoice);
    EXPECT_EQ(line.allInvoices, c.all);
    EXPECT_EQ(line.printEncoding, c.encoding);
  }
  EXPECT_EQ(parse({"print", "--all"}).command, Command::kPrint);
  EXPECT_EQ(parse({"--print-encoding", "cp437"}).command, Command::kView);
}

// The viewer's --invoice in each of its spellings, the last one given kept.
TEST(CommandLine, InvoiceOptionNamesANumberOrAPlace) {
  using Kind = InvoiceSelector::Kind;
  // A stored number may be 0, as in "-n 0", while a position counts from 1, so the same digit is
  // valid without '#' and refused with it.
  const struct {
    std::vector<const char*> words;
    InvoiceSelector invoice;
  } cases[] = {
      {{"-n", "1001"}, {Kind::kNumber, 1001}},
      {{"-n1001"}, {Kind::kNumber, 1001}},
      {{"--invoice", "#5"}, {Kind::kPosition, 5}},
      {{"--invoice=#65535"}, {Kind::kPosition, 65535}},
      {{"-n", "7", "--invoice", "8"}, {Kind::kNumber, 8}},
      {{"-C", "shop", "-n", "0"}, {Kind::kNumber, 0}},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, Command::kView) << line.error;
    // The field is an optional and the row a plain selector; they are equal only if the optional
    // holds a value and that value has the same kind and number.
    EXPECT_EQ(line.invoice, c.invoice) << c.words.back();
  }
  // Not given must be told apart from 0, which is a valid number, so the field has to be empty
  // here and not a selector with value 0.
  EXPECT_FALSE(parse({}).invoice.has_value());
  EXPECT_FALSE(parse({"export"}).invoice.has_value());
}

TEST(CommandLine, AnInvoiceIsANumberOrAPositionFromOne) {
  using Kind = InvoiceSelector::Kind;
  // The limits are on the value, not on the count of digits. "00000000004294967295" is accepted
  // because it is 2^32 - 1, the most a uint32 holds, while "4294967296" and the 23 nines must be
  // refused instead of wrapping round. Positions end at 65535 in the same way. Leading zeros do
  // not mean octal ("0042" is 42), and signs, spaces and "0x" are refused, though the C library's
  // strtoul skips leading spaces and takes a sign.
  const struct {
    const char* word;
    std::optional<InvoiceSelector> selector;
  } cases[] = {
      {"0", InvoiceSelector{Kind::kNumber, 0}},
      {"10001", InvoiceSelector{Kind::kNumber, 10001}},
      {"007", InvoiceSelector{Kind::kNumber, 7}},
      {"4294967295", InvoiceSelector{Kind::kNumber, 4294967295u}},
      {"4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"#1", InvoiceSelector{Kind::kPosition, 1}},
      {"#65535", InvoiceSelector{Kind::kPosition, 65535}},
      {"#065535", InvoiceSelector{Kind::kPosition, 65535}},
      {"#65536", std::nullopt},
      {"#0", std::nullopt},
      {"0042", InvoiceSelector{Kind::kNumber, 42}},
      {"00000000004294967295", InvoiceSelector{Kind::kNumber, 4294967295u}},
      {"#01000", InvoiceSelector{Kind::kPosition, 1000}},
      {"#", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1 ", std::nullopt},
      {" 1", std::nullopt},
      {"#1x", std::nullopt},
      {"##1", std::nullopt},
      {"1#", std::nullopt},
      {"0x10", std::nullopt},
      {"\xd9\xa1", std::nullopt},  // an Arabic-Indic digit is not a digit here
  };
  // The quotes around the word make a leading or trailing space visible in a failure, as in "1 ".
  for (const auto& c : cases) EXPECT_EQ(parseInvoiceSelector(c.word), c.selector) << "'" << c.word << "'";
}

TEST(CommandLine, UsageShowsEveryFormAndTheExitStatuses) {
  const std::string usage = usageText();
  // Each part is searched for on its own, so the order of the help's sections is free. The last
  // part runs over a line end and so also fixes where the viewer's form is broken and how far its
  // second line is indented.
  for (const char* part : {"tesselink [-C DIR]",
                           "tesselink export [--format csv|jsonl] [--rows lines|invoices]",
                           "tesselink export --format sqlite --output FILE [--force] [--update]",
                           "tesselink export --format xlsx --output FILE [--force]",
                           "--card-numbers last4|full",
                           "tesselink check [--format text|jsonl] [--level LEVEL] [-C DIR]",
                           "tesselink print [-C DIR] (--invoice N | --invoice '#P' | --all)",
                           "tesselink report [-C DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD]",
                           "[--print-encoding utf-8|cp437]",
                           "3 when the export, the check, print,",
                           "--store DIR",
                           "--help",
                           "--version",
                           "Exit status: 0",
                           "1 when the sales file",
                           "2 for a usage error",
                           "4 when the export was",
                           "-n N, --invoice N",
                           "F1",
                           "F3, Ctrl-F",
                           "Shift-F3",
                           "F5, Ctrl-G",
                           "Ctrl-Home, Ctrl-End",
                           "Ctrl-PgUp",
                           "Ctrl-L",
                           "F10",
                           "tesselink [-C DIR] [-r] [-n N | -n '#P'] [--print-encoding utf-8|cp437]\n"
                           "                 [--card-numbers last4|full]"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    // At most 79 bytes a line leaves one column free on a terminal of 80.
    EXPECT_LE(end - start, 79u) << "a usage line is wider than the terminal: " << usage.substr(start, end - start);
  }
}

TEST(CommandLine, ReadOnlyIsSetByEitherSpellingForTheViewerAndLetThroughForTheExport) {
  // A flag takes no value, so "--read-only=yes" is refused, and short options cannot be bundled,
  // so "-rC" is refused as well. In "-C -r" the second word is taken as the directory's name and
  // the flag stays off.
  const struct {
    std::vector<const char*> words;
    Command command;
    bool readOnly;
  } cases[] = {
      {{}, Command::kView, false},
      {{"-r"}, Command::kView, true},
      {{"--read-only"}, Command::kView, true},
      {{"-C", "shop", "-r"}, Command::kView, true},
      {{"--read-only", "export"}, Command::kExport, true},
      {{"-C", "-r"}, Command::kView, false},  // the directory's name
      {{"--read-only=yes"}, Command::kUsageError, false},
      {{"-rC", "shop"}, Command::kUsageError, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(commandText(c.words));
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, c.command) << line.error;
    // Compared for the refused rows too: neither of them may leave the flag set.
    EXPECT_EQ(line.readOnly, c.readOnly);
  }
  EXPECT_NE(usageText().find("-r, --read-only"), std::string::npos);
}

TEST(CommandLine, NoMouseBelongsToTheViewer) {
  // The two kinds of refusal differ in what they leave behind. "--no-mouse=yes" is no known option
  // and sets nothing, but in "export --no-mouse" the flag is already set when the command turns
  // out not to take it, so noMouse is true in a usage error. The other fields are therefore to be
  // read only after looking at the command.
  const struct {
    std::vector<const char*> words;
    Command command;
    bool noMouse;
  } cases[] = {
      {{}, Command::kView, false},
      {{"--no-mouse"}, Command::kView, true},
      {{"-r", "--no-mouse", "-C", "shop"}, Command::kView, true},
      {{"--no-mouse=yes"}, Command::kUsageError, false},
      {{"export", "--no-mouse"}, Command::kUsageError, true},
      {{"print", "--all", "--no-mouse"}, Command::kUsageError, true},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.words);
    EXPECT_EQ(line.command, c.command) << line.error;
    EXPECT_EQ(line.noMouse, c.noMouse);
  }
  EXPECT_NE(std::string(usageText()).find("--no-mouse"), std::string::npos);
}

TEST(CommandLine, CodePageComesFromTheOptionElseTheEnvironment) {
  // An unset variable (nullptr) and an empty one both lead to 437. When both sources are given the
  // option decides: 866 on the command line beats 850 in the variable.
  const struct {
    std::vector<const char*> words;
    const char* variable;
    int codePage;
  } cases[] = {
      {{}, nullptr, 437},
      {{}, "", 437},
      {{"--code-page", "850"}, nullptr, 850},
      {{"export", "--code-page=852"}, nullptr, 852},
      {{"check", "--code-page", "866"}, "850", 866},  // the option wins
      {{"print", "--all"}, "865", 865},
      {{"--code-page", "850", "--code-page", "437"}, nullptr, 437},  // the last one given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(commandText(c.words));
    const CommandLine line = parseCommandLine(c.words, c.variable);
    ASSERT_NE(line.command, Command::kUsageError) << line.error;
    EXPECT_EQ(line.codePage.number(), c.codePage);
  }
  // Shows that the table of the code page is loaded and not just its number kept: byte 0x9B is ø
  // in code page 850 but the cent sign in 437.
  EXPECT_EQ(parseCommandLine(std::vector<const char*>{"--code-page", "850"}).codePage.glyph(0x9B), U'ø');
  EXPECT_NE(usageText().find("--code-page CP"), std::string::npos);
  EXPECT_NE(usageText(Command::kCheck).find("--code-page CP"), std::string::npos);
}

TEST(CommandLine, AnUnknownCodePageIsAUsageErrorNamingTheAcceptedOnes) {
  // The rows go through the separate ways to fail: not a number, a number that is not known, a
  // multi-byte set, a bad value from the environment, and no value at all. `says` is only a part
  // of the message, and it names the source, --code-page or TESSELINK_CODE_PAGE, where the value
  // itself is malformed.
  const struct {
    std::vector<const char*> words;
    const char* variable;
    std::string_view says;
  } cases[] = {
      {{"--code-page", "cp850"}, nullptr, "invalid code page 'cp850' given to --code-page"},
      {{"export", "--code-page", "9999"}, nullptr, "code page 9999 is not known"},
      {{"check", "--code-page", "932"}, nullptr, "code page 932 is a multi-byte character set"},
      {{}, "latin1", "invalid code page 'latin1' given to TESSELINK_CODE_PAGE"},
      {{"--code-page"}, nullptr, "option '--code-page' needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(commandText(c.words));
    const CommandLine line = parseCommandLine(c.words, c.variable);
    ASSERT_EQ(line.command, Command::kUsageError);
    EXPECT_NE(line.error.find(c.says), std::string::npos) << line.error;
    // A missing value gets the general message of any option, without the list of code pages. For
    // the other rows only the start of the list is compared, since which code pages are accepted
    // depends on the system's iconv.
    if (c.says.find("needs a value") == std::string_view::npos) {
      EXPECT_NE(line.error.find("437, 737, 775, 850"), std::string::npos) << line.error;
    }
    // The error has to stay a single line without its end even with the list of code pages in it.
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

TEST(CommandLine, VersionIsTheProgramNameAndADottedNumber) {
  // regex_match must cover the whole text, so "tesselink 1.2.3\n" passes, while a missing line
  // end, a second one, or a suffix after the third number fails.
  EXPECT_TRUE(std::regex_match(versionText(), std::regex("tesselink [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << versionText();
}

}  // namespace
}  // namespace tesselink
