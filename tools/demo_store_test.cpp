/*
 * Checks the demo store from two sides: the make_demo_store program run as a separate process,
 * judged by its exit status, output and files, and buildDemoStore() called in this process, judged
 * record by record. The GeneratedStore fixture joins the two: it reads the program's files back
 * with the store's own readers and compares them byte for byte with the store built here. That
 * comparison holds only while the generator is deterministic, so a random choice that differed
 * between runs would break it along with the test of equal runs. The content tests need no files;
 * they compare the records with catalogueSeeds() and with the rules that tie an invoice's fields
 * together.
 */
#include "tools/demo_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "date/julian_day.h"
#include "store/text_field.h"
#include "testing/built_program.h"
#include "testing/file_bytes.h"
#include "testing/scratch_directory.h"

namespace tesselink::demo {
namespace {

namespace fs = std::filesystem;

using ::tesselink::testing::bytesOf;
using ::tesselink::testing::TemporaryDirectory;

// Runs the generator (by default the one of this build) on `directory`; its
// exit status, or -1.
int runGenerator(const fs::path& directory,
                 const std::string& generator = ::tesselink::testing::builtProgramCommand(TESSELINK_TOOLS_DIR
                                                                                          "/make_demo_store")) {
  // Only the directory is quoted here. The generator goes into the command line as it stands, so a
  // caller that passes a path of its own has to quote it first, as the cross-build test does.
  const std::string command =
      generator + " " + ::tesselink::testing::shellQuoted(directory.string()) + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system gives a wait status, not the exit code, so the code has to be taken out of it. A
  // shell ended by a signal, or one that could not be started, gives -1, which equals none of the
  // statuses expected here.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keyed by file name, so two directories compare equal whatever order the iterator lists them in.
// A file that cannot be read counts as empty.
std::map<std::string, std::string> filesIn(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    files[entry.path().filename().string()] = ::tesselink::testing::readFile(entry.path().string()).value_or("");
  }
  return files;
}

TEST(DemoStore, EveryRunWritesTheSameBytes) {
  TemporaryDirectory first;
  TemporaryDirectory second;
  // The generator gets a path below the fresh temporary directory that does not exist yet, so it
  // has to create the directory itself.
  ASSERT_EQ(runGenerator(first.path() / "store"), 0);
  ASSERT_EQ(runGenerator(second.path() / "store"), 0);
  const auto firstFiles = filesIn(first.path() / "store");
  EXPECT_EQ(firstFiles.size(), 8u);  // QZ.CNF, QZSALES.DAT and six categories
  // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents of both stores.
  EXPECT_TRUE(firstFiles == filesIn(second.path() / "store"));
}

// The generator's own command line: --help and the usage errors never make
// a directory named like an option.
TEST(DemoStore, GeneratorTellsItsUsageAndRefusesWhatIsNotADirectoryName) {
  TemporaryDirectory scratch;
  struct Case {
    std::string arguments;
    int status;
    std::string standardOutput;  // its first line
    std::string standardError;   // its first line
  };
  const Case cases[] = {
      {"--help", 0, "Usage: make_demo_store DIRECTORY", ""},
      {"-h", 0, "Usage: make_demo_store DIRECTORY", ""},
      {"", 2, "", "make_demo_store: no directory given"},
      {"--bogus", 2, "", "make_demo_store: unknown option '--bogus'"},
      {"one two", 2, "", "make_demo_store: unexpected argument 'two'"},
  };
  const std::string generator = ::tesselink::testing::builtProgramCommand(TESSELINK_TOOLS_DIR "/make_demo_store");
  for (const Case& c : cases) {
    // The command runs inside the scratch directory, so a directory made from a relative argument
    // would turn up there. The arguments are left unquoted on purpose of the table: "one two"
    // reaches the program as two arguments and the empty string as none.
    const std::string command = "cd " + ::tesselink::testing::shellQuoted(scratch.path().string()) + " && " +
                                generator + " " + c.arguments + " >out 2>err";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.arguments;
    const auto firstLine = [&](const char* name) {
      const std::string text = ::tesselink::testing::readFile((scratch.path() / name).string()).value_or("");
      // Without a newline find gives npos, and the whole text is taken; an empty stream gives an
      // empty line, which is what the table expects of the stream that stays silent.
      return text.substr(0, text.find('\n'));
    };
    EXPECT_EQ(firstLine("out"), c.standardOutput) << c.arguments;
    EXPECT_EQ(firstLine("err"), c.standardError) << c.arguments;
    std::size_t entries = 0;
    // The shell truncates and reuses out and err in each case, so the count stays at two for the
    // whole table.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++entries;
    EXPECT_EQ(entries, 2u) << c.arguments << ": only out and err, no directory made";
  }
}

#if defined(TESSELINK_NATIVE_BUILD_DIR)
// A cross build's generator, run under the emulator, writes what the native
// build's writes: the records' layout and the arithmetic behind every amount
// are the same on every platform.
TEST(DemoStore, CrossBuildWritesTheNativeGeneratorsBytes) {
  const std::string nativeBuild = TESSELINK_NATIVE_BUILD_DIR;
  if (nativeBuild.empty()) {
    GTEST_SKIP() << "no native build to compare with: configure with -DTESSELINK_NATIVE_BUILD_DIR=<native build>";
  }
  TemporaryDirectory directory;
  ASSERT_EQ(runGenerator(directory.path() / "native",
                         ::tesselink::testing::shellQuoted(nativeBuild + "/tools/make_demo_store")),
            0);
  ASSERT_EQ(runGenerator(directory.path() / "cross"), 0);
  const auto native = filesIn(directory.path() / "native");
  const auto cross = filesIn(directory.path() / "cross");
  EXPECT_EQ(native.size(), 8u);
  for (const auto& [name, bytes] : native) {
    ASSERT_TRUE(cross.count(name)) << name;
    const std::string& crossBytes = cross.at(name);
    // The comparison stops at the first difference or at the end of the shorter file, so both
    // iterators must be at their ends for the files to be equal. With "abc" and "abcd" the first
    // reaches its end and the second does not.
    const auto [at, crossAt] = std::mismatch(bytes.begin(), bytes.end(), crossBytes.begin(), crossBytes.end());
    EXPECT_TRUE(at == bytes.end() && crossAt == crossBytes.end())
        << name << ": " << bytes.size() << " bytes natively, " << crossBytes.size()
        << " cross-built, first difference at " << (at - bytes.begin());
  }
  // The loop above looks up only the native names; equal counts rule out a further file written by
  // the cross build alone.
  EXPECT_EQ(cross.size(), native.size());
}
#endif

TEST(DemoStore, RefusesADirectoryThatHoldsFiles) {
  TemporaryDirectory directory;
  // The stream is a temporary, destroyed at the end of this statement, so the text is written and
  // the file closed before the generator starts.
  std::ofstream(directory.path() / "QZSALES.DAT") << "a real store";
  EXPECT_EQ(runGenerator(directory.path()), 1);
  EXPECT_EQ(filesIn(directory.path()).at("QZSALES.DAT"), "a real store");
}

// Reads the generated files back through the store's own readers.
class GeneratedStore : public ::testing::Test {
 protected:
  // The store's readers open files by names relative to the current directory, so the whole
  // process moves into the generated store for the length of a test.
  void SetUp() override {
    ASSERT_EQ(runGenerator(directory_.path() / "store"), 0);
    previous_ = fs::current_path();
    fs::current_path(directory_.path() / "store");
  }
  // Runs before the fixture's members are destroyed, so the process has left the temporary
  // directory by the time directory_ goes.
  void TearDown() override { fs::current_path(previous_); }

  TemporaryDirectory directory_;
  fs::path previous_;
  const DemoStore expected_ = buildDemoStore();
};

TEST_F(GeneratedStore, FilesHoldExactlyWhatTheGeneratorMeant) {
  StoreConfig config;
  readConfig(config);
  EXPECT_EQ(bytesOf(config), bytesOf(expected_.config));
  // The unary plus hands gtest a copy of the value, so its reference parameters do not bind to a
  // field inside the record. The assertion also guards the indexing of expected_.categories below.
  ASSERT_EQ(+config.categoryCount, expected_.categories.size());

  FileStream categoryStream;
  Category category;
  std::set<std::string> expectedFiles = {kConfigFileName, kSalesFileName};
  for (std::uint16_t n = 0; n < config.categoryCount; ++n) {
    const DemoCategory& want = expected_.categories[n];
    expectedFiles.insert(categoryFileName(n));
    // A category file is its header followed directly by its items. The size check catches
    // trailing bytes that loading the counted items might pass over.
    EXPECT_EQ(fs::file_size(categoryFileName(n)), sizeof(CategoryHeader) + sizeof(CatalogItem) * want.items.size());
    loadCategory(categoryStream, config, category, n);
    EXPECT_EQ(bytesOf(category.header), bytesOf(want.header)) << "category " << n;
    for (std::uint16_t i = 0; i < want.items.size(); ++i) {
      EXPECT_EQ(bytesOf(itemAt(category, i)), bytesOf(want.items[i])) << "category " << n << " item " << i;
    }
  }

  FileStream sales;
  ASSERT_TRUE(sales.openExisting(kSalesFileName));
  EXPECT_EQ(sales.size(), kSalesHeaderSize + sizeof(Invoice) * expected_.invoices.size());
  SalesFileHeader header{};
  ASSERT_EQ(sales.read(&header, sizeof header), sizeof header);
  EXPECT_EQ(static_cast<int>(header.invoiceCount), static_cast<int>(expected_.invoices.size()));
  // The bitwise or of the four bytes is 0 only when each of them is 0.
  EXPECT_EQ(header.unread[0] | header.unread[1] | header.unread[2] | header.unread[3], 0);
  for (std::size_t n = 0; n < expected_.invoices.size(); ++n) {
    Invoice invoice{};
    // The records are read one after another from where the header ended, so record n in the file
    // must be invoice n in memory; a short read stops the test.
    ASSERT_EQ(sales.read(&invoice, sizeof invoice), sizeof invoice);
    EXPECT_EQ(bytesOf(invoice), bytesOf(expected_.invoices[n])) << "invoice " << n;
  }

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, expectedFiles);
}

TEST(DemoStoreContent, LooksLikeARealStore) {
  const DemoStore store = buildDemoStore();
  EXPECT_EQ(fieldText(store.config.homeState), kHomeState);
  for (const auto& name : store.config.cardNames) EXPECT_FALSE(fieldText(name).empty());
  // The rate is held as a fraction, 0.06 for 6 percent. The expected value is divided in Extended,
  // the type compared, so exact equality can be asked for.
  EXPECT_EQ(store.config.taxRate.toExtended(), static_cast<Extended>(6) / static_cast<Extended>(100));

  int padded = 0;
  int unpadded = 0;
  int overLong = 0;
  const std::vector<CategorySeed> seeds = catalogueSeeds();
  ASSERT_EQ(seeds.size(), store.categories.size());
  for (std::size_t c = 0; c < seeds.size(); ++c) {
    const DemoCategory& category = store.categories[c];
    EXPECT_GE(category.items.size(), 5u);
    ASSERT_EQ(category.items.size(), seeds[c].items.size());
    for (std::size_t i = 0; i < category.items.size(); ++i) {
      const CatalogItem& item = category.items[i];
      const std::string_view name = fieldText(item.name);
      // The whole name the catalogue means, not one cut to the field.
      EXPECT_EQ(name, storedItemName(seeds[c].items[i])) << "category " << c << " item " << i;
      // A 40-character name padded with 18 blanks has size 58 and ends in a blank, so it counts as
      // padded. A name of exactly 58 characters without a final blank falls into none of the three
      // counts.
      if (name.size() == kDemoItemNameWidth && name.back() == ' ') ++padded;
      if (name.size() < kDemoItemNameWidth) ++unpadded;
      if (name.size() > kDemoItemNameWidth) ++overLong;
      EXPECT_GT(item.price.toExtended(), static_cast<Extended>(0)) << name;
      EXPECT_FALSE(fieldText(item.notes[0]).empty()) << name;
    }
  }
  EXPECT_GT(padded, 30);
  EXPECT_GE(unpadded, 3);
  EXPECT_GE(overLong, 3);

  std::set<std::string> states;
  std::uint8_t paymentBits = 0;
  std::set<int> lineCounts;
  std::string customerNames;
  // Starting from 0, each number must exceed the one before, which rules out duplicates as well as
  // disorder.
  std::uint32_t lastNumber = 0;
  for (const Invoice& invoice : store.invoices) {
    states.insert(std::string(fieldText(invoice.state)));
    paymentBits |= invoice.paymentFlags;
    lineCounts.insert(invoice.lineCount);
    customerNames += fieldText(invoice.customerName);
    EXPECT_GT(+invoice.invoiceNumber, lastNumber);
    lastNumber = invoice.invoiceNumber;

    const StoredDate date = invoice.date;
    EXPECT_EQ(toJulianDay(date.day, date.month, date.year), date.julianDay);
    EXPECT_EQ(+date.weekday, weekdayOf(date.julianDay));
    if (invoice.paymentFlags & kPayCreditCard) {
      EXPECT_LT(+invoice.cardType, kCardNameCount);
      EXPECT_GE(fieldText(invoice.cardNumber).size(), 15u);
      EXPECT_TRUE(invoice.expirationMonth >= 1 && invoice.expirationMonth <= 12);
    }
    ASSERT_LE(+invoice.lineCount, kMaxInvoiceLines);
    for (int i = 0; i < invoice.lineCount; ++i) {
      const InvoiceLine line = invoice.lines[i];
      // An assertion rather than an expectation, because the next line indexes the categories with
      // this value.
      ASSERT_LT(line.category, store.categories.size());
      EXPECT_LT(line.item, store.categories[line.category].items.size());
      EXPECT_TRUE(line.quantity >= 1 && line.quantity <= 999);
    }
  }
  EXPECT_GE(store.invoices.size(), 200u);
  EXPECT_GE(states.size(), 5u);
  EXPECT_TRUE(states.count(kHomeState));
  // Equality asks for two things: each of the five methods occurs in some invoice, and no invoice
  // sets any other bit.
  EXPECT_EQ(paymentBits, kPayCheck | kPayCod | kPayMoneyOrder | kPayCash | kPayCreditCard);
  EXPECT_TRUE(lineCounts.count(0));
  EXPECT_TRUE(lineCounts.count(kMaxInvoiceLines));
  for (char accented : {'\x82', '\x81', '\xA4'}) {
    EXPECT_NE(customerNames.find(accented), std::string::npos) << "byte " << int{static_cast<unsigned char>(accented)};
  }
}

TEST(DemoStoreContent, TextsAreTheCataloguesInCodePage437) {
  const DemoStore store = buildDemoStore();
  const std::vector<CategorySeed> seeds = catalogueSeeds();
  ASSERT_EQ(seeds.size(), store.categories.size());
  for (std::size_t c = 0; c < seeds.size(); ++c) {
    const DemoCategory& category = store.categories[c];
    EXPECT_EQ(cp437ToUtf8(fieldText(category.header.name)), seeds[c].name);
    EXPECT_EQ(cp437ToUtf8(fieldText(category.header.notes[0])), seeds[c].note);
    ASSERT_EQ(category.items.size(), seeds[c].items.size());
    for (std::size_t i = 0; i < category.items.size(); ++i) {
      const ItemSeed& seed = seeds[c].items[i];
      const CatalogItem& item = category.items[i];
      std::string_view name = fieldText(item.name);
      // For "Hammer" and 52 blanks the last non-blank is at 5, so 6 characters stay. A name of
      // blanks alone gives npos, and npos + 1 wraps to 0, leaving an empty name.
      name = name.substr(0, name.find_last_not_of(' ') + 1);  // the padding
      EXPECT_EQ(cp437ToUtf8(name), seed.name) << "category " << c << " item " << i;
      EXPECT_EQ(cp437ToUtf8(fieldText(item.notes[0])), seed.description) << seed.name;
      EXPECT_EQ(cp437ToUtf8(fieldText(item.notes[1])), seed.detail) << seed.name;
    }
  }
}

}  // namespace
}  // namespace tesselink::demo
