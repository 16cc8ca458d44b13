/*
 * Exercises the writer of a PostgreSQL load script and its text helpers. The helper tests compare
 * escaped and quoted strings directly, while the script tests call begin, then beginStore,
 * addInvoice and endStore for a store, then finish, and look at the text gathered in an
 * OutputBuffer. The last test also loads such a script into a running cluster and reads the rows
 * back with a query.
 */
#include "export/postgres_export.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "testing/file_bytes.h"
#include "testing/postgres_cluster.h"
#include "testing/scratch_directory.h"

namespace tesselink {
namespace {

TEST(PostgresScript, CopyTextEscapesTheBackslashAndEveryControlCharacter) {
  using namespace std::string_view_literals;
  // Control characters without a short form come out as three octal digits: 0x1f is 31, so \037.
  // The backslashes of \. and \N are doubled because COPY would otherwise take them for the end of
  // the data and for NULL.
  const struct {
    std::string_view text;
    std::string_view field;
  } cases[] = {
      {"plain, \"quoted\" and 'single'", "plain, \"quoted\" and 'single'"},
      {"C:\\DOS\\", "C:\\\\DOS\\\\"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x01\x1f\x7f", "\\001\\037\\177"},
      {"\\.", "\\\\."},
      {"\\N", "\\\\N"},
      {"\u263a \u2302 \u00e9", "\u263a \u2302 \u00e9"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The x already in the string shows that the text is appended, not written over what is there.
    std::string out = "x";
    appendCopyText(out, c.text);
    EXPECT_EQ(out, "x" + std::string(c.field)) << c.text;
  }
}

TEST(PostgresScript, NamesAreQuotedWithTheirQuotesDoubled) {
  EXPECT_EQ(quotedIdentifier("public"), "\"public\"");
  EXPECT_EQ(quotedIdentifier("x\"; DROP TABLE stores; --"), "\"x\"\"; DROP TABLE stores; --\"");
  // Just the single quotes are doubled; the backslash stays single.
  EXPECT_EQ(quotedLiteral("O'Brien's \\shop"), "'O''Brien''s \\shop'");
}

TEST(PostgresScript, NamesPostgresCannotHoldAreRefused) {
  EXPECT_EQ(postgresIdentifierFault(""), "an empty name");
  // The length is given because a view made from the literal alone would stop at the NUL and hold
  // just "a".
  EXPECT_EQ(postgresIdentifierFault(std::string_view("a\0b", 3)), "a name holding a NUL byte");
  EXPECT_EQ(postgresIdentifierFault(std::string(64, 's')), "a name longer than 63 bytes");
  EXPECT_EQ(postgresIdentifierFault(std::string(63, 's')), std::nullopt);
  EXPECT_EQ(postgresIdentifierFault("x\"; DROP TABLE stores; --"), std::nullopt);
}

// The invoices and their lines go in batches, each invoice's lines after
// it, so the writer holds at most a batch whatever the store's size.
TEST(PostgresScript, InvoicesAndTheirLinesGoInBatches) {
  OutputBuffer out;
  PostgresScript script("public", out);
  script.begin();
  script.beginStore({".", 437, 3, "2027-01-03T20:45:00Z"});
  ExportedInvoice invoice;
  invoice.lineCount = 0;
  std::size_t held = 0;
  // The batch size is not known here, so invoices are added until the first COPY shows up in the
  // output.
  for (std::uint32_t position = 1; out.view().find("COPY invoices ") == std::string::npos; ++position) {
    invoice.position = position;
    script.addInvoice(invoice);
    held = position;
  }
  EXPECT_GT(held, 1000u);
  // One more invoice after that batch leaves something for a second, short one.
  invoice.position = static_cast<std::uint32_t>(held + 1);
  script.addInvoice(invoice);
  script.endStore();
  script.finish();
  const std::string_view text = out.view();
  EXPECT_EQ(text.find("BEGIN;\n"), 0u);
  EXPECT_TRUE(text.ends_with("\\.\nCOMMIT;\n"));
  const std::size_t first = text.find("\nCOPY invoices ");
  const std::size_t second = text.find("\nCOPY invoices ", first + 1);
  EXPECT_NE(second, std::string::npos);
  EXPECT_EQ(text.find("\nCOPY invoices ", second + 1), std::string::npos);
  // The invoices are analysed once, after the first batch, before any line
  // checks its invoice.
  const std::size_t analysed = text.find("\\.\nANALYZE invoices;\n");
  // If the text were not found, analysed would be npos, the largest value, and the next
  // expectation would fail.
  EXPECT_GT(analysed, first);
  EXPECT_LT(analysed, second);
  // The match starts at the backslash, so its ANALYZE begins at offset 3; searching from offset 4
  // passes over it.
  EXPECT_EQ(text.find("ANALYZE", analysed + 4), std::string::npos);
}

// One script carries a list of stores: each gets the next id and its own
// rows, loaded in one transaction.
TEST(PostgresScript, OneScriptLoadsEveryStoreUnderAnIdOfItsOwn) {
  if (const std::string missing = testing::PostgresCluster::missingPackages(); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  std::string failure;
  const auto cluster = testing::PostgresCluster::start(failure);
  ASSERT_TRUE(cluster) << failure;
  testing::ScratchDirectory directory;
  OutputBuffer out;
  PostgresScript script("public", out);
  script.begin();
  const auto invoice = std::make_unique<ExportedInvoice>();
  // The count also makes the directory and the numbers: 2 gives shop2 with 2001 and 2002, so a row
  // under the wrong store would show.
  for (const std::uint32_t invoices : {2u, 3u}) {
    script.beginStore({"shop" + std::to_string(invoices), 437, invoices, "2027-01-03T20:45:00Z"});
    for (std::uint32_t position = 1; position <= invoices; ++position) {
      invoice->position = position;
      invoice->number = 1000 * invoices + position;
      script.addInvoice(*invoice);
    }
    script.endStore();
  }
  script.finish();
  testing::writeFile("stores.sql", out.view());
  const testing::ShellRun loaded = cluster->load("stores.sql");
  ASSERT_EQ(loaded.status, 0) << loaded.output;
  EXPECT_EQ(cluster
                ->query("SELECT store, directory, invoice_count, string_agg(invoice_number::text, ',' ORDER BY "
                        "position) FROM stores JOIN invoices USING (store) GROUP BY store ORDER BY store")
                .output,
            "1|shop2|2|2001,2002\n2|shop3|3|3001,3002,3003\n");
}

}  // namespace
}  // namespace tesselink
