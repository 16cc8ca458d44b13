// The built program's script for psql, loaded into a private PostgreSQL
// cluster (testing/postgres_cluster.h) and read back: every row as the
// SQLite database of the same store has it, for the demo store, three
// stores in one database, a damaged store and a store of odd texts; a
// reload; a hostile schema name; and a script that fails, which leaves the
// database as it was. The README's queries answer alike in both databases.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sales/sales_file.h"
#include "testing/damaged_stores.h"
#include "testing/postgres_cluster.h"
#include "testing/program_run.h"
#include "testing/scratch_directory.h"
#include "testing/viewer_fixtures.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using testing::PostgresCluster;
using testing::readFile;
using testing::runShell;
using testing::ScratchDirectory;
using testing::shellWord;

// `tesselink export ARGS` with standard output into `output` and standard
// error into export.err; its exit status.
int runExport(const std::vector<std::string>& args, const std::string& output) {
  testing::ProgramStart start;
  start.args = {"export"};
  start.args.insert(start.args.end(), args.begin(), args.end());
  start.outputPath = output;
  start.errorPath = "export.err";
  const pid_t child = testing::startBuiltProgram(start);
  int status = 0;
  ::waitpid(child, &status, 0);
  return testing::exitStatus(status);
}

// Each table's columns as both databases are compared, with the key they
// are ordered by. The store column is left out: SQLite's and PostgreSQL's
// ids may differ where the database holds other stores.
struct Table {
  const char* name;
  std::vector<std::string> columns;
  const char* order;
};

const std::set<std::string> kAmounts = {"price", "subtotal", "tax", "total", "unit_price", "line_amount"};

const Table kTables[] = {
    {"categories", {"category", "name", "item_count"}, "category"},
    {"items",
     {"category", "item", "name", "price", "price_cents", "price_text", "note1", "note2", "note3", "note4"},
     "category, item"},
    {"invoices",
     {"position",    "invoice_number", "date",       "stored_date", "name",           "address",
      "city",        "state",          "zip",        "phone",       "payment",        "card_type",
      "card_number", "expiration",     "line_count", "subtotal",    "subtotal_cents", "subtotal_text",
      "tax",         "tax_cents",      "tax_text",   "total",       "total_cents",    "total_text"},
     "position"},
    {"lines",
     {"position", "line", "category", "item", "unit_price", "unit_price_cents", "unit_price_text", "quantity",
      "line_amount", "line_amount_cents", "line_amount_text"},
     "position, line"},
};

// The rows of `table` in SQLite, amounts written with their two decimals.
std::string sqliteRows(const std::string& database, const Table& table) {
  std::string sql = "SELECT ";
  for (const std::string& column : table.columns) {
    if (&column != &table.columns.front()) sql += ", ";
    sql += kAmounts.count(column) ? "CASE WHEN " + column + " IS NULL THEN NULL ELSE printf('%.2f', " + column + ") END"
                                  : column;
  }
  sql += std::string(" FROM ") + table.name + " ORDER BY " + table.order + ";";
  const testing::ShellRun run = runShell("sqlite3 -batch " + shellWord(database) + " " + shellWord(sql));
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

// The rows of `table` in PostgreSQL for the store of `directory`.
std::string postgresRows(const PostgresCluster& cluster, const std::string& schema, const std::string& directory,
                         const Table& table) {
  std::string sql = "SET search_path = " + schema + "; SELECT ";
  for (const std::string& column : table.columns) {
    if (&column != &table.columns.front()) sql += ", ";
    sql += column;
  }
  std::string literal;
  for (const char c : directory) literal += c == '\'' ? std::string("''") : std::string(1, c);
  sql += std::string(" FROM ") + table.name + " WHERE store = (SELECT store FROM stores WHERE directory = '" + literal +
         "') ORDER BY " + table.order + ";";
  const testing::ShellRun run = cluster.query(sql);
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

// Exports the store of `directory` (-C) into a SQLite database and a script,
// loads the script and expects each table's rows alike; gives the export's
// status, alike in both forms.
int expectLoadedAsSqlite(const PostgresCluster& cluster, const std::string& directory,
                         const std::string& schema = "public") {
  SCOPED_TRACE(directory);
  const std::string database = directory + ".db";
  std::filesystem::remove(database);
  const int status = runExport({"-C", directory, "--format", "sqlite", "--output", database}, "sqlite.out");
  const std::string sqliteSaid = readFile("export.err").value_or("");
  std::vector<std::string> args = {"-C", directory, "--format", "postgres"};
  if (schema != "public") args.insert(args.end(), {"--schema", schema});
  EXPECT_EQ(runExport(args, directory + ".sql"), status);
  EXPECT_EQ(readFile("export.err").value_or(""), sqliteSaid);
  const testing::ShellRun loaded = cluster.load(directory + ".sql");
  EXPECT_EQ(loaded.status, 0) << loaded.output;
  // psql -q tells nothing of a load that goes through: no notice, no row.
  EXPECT_EQ(loaded.output, "");
  std::string quotedSchema = "\"";
  for (const char c : schema) quotedSchema += c == '"' ? std::string("\"\"") : std::string(1, c);
  quotedSchema += '"';
  for (const Table& table : kTables) {
    SCOPED_TRACE(table.name);
    const std::string rows = sqliteRows(database, table);
    EXPECT_EQ(postgresRows(cluster, quotedSchema, directory, table), rows);
  }
  return status;
}

class PostgresExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = PostgresCluster::missingPackages(); !missing.empty()) GTEST_SKIP() << missing;
    std::string failure;
    cluster_ = PostgresCluster::start(failure);
    ASSERT_TRUE(cluster_) << failure;
  }

  // Writes a store into the new directory `name` with `write`, run there.
  static void makeStore(const std::string& name, const std::function<void()>& write) {
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::create_directory(name);
    std::filesystem::current_path(name);
    write();
    std::filesystem::current_path(here);
  }

  static void writeDemo() {
    const Status written = demo::writeDemoStore(demo::buildDemoStore(), std::filesystem::current_path().string());
    ASSERT_TRUE(written) << written.text();
  }

  // A store whose texts hold every byte but NUL, each in its code page 437
  // glyph, with quotes, backslashes and the control bytes among them.
  static void writeOddTexts() {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "'\"\\\t\n\r\\.\\N";
    testing::TextsOfBytes texts = testing::textsOfBytes(bytes);
    testing::writeSettings(testing::storeSettings());
    testing::writeCategory(0, {texts.item});
    testing::addLine(texts.invoice, 0, 0, 3);
    testing::writeSales({texts.invoice});
  }

  std::string scalar(const std::string& sql) const {
    testing::ShellRun run = cluster_->query(sql);
    EXPECT_EQ(run.status, 0) << sql << "\n" << run.output;
    return run.output;
  }

  ScratchDirectory directory_;
  std::unique_ptr<PostgresCluster> cluster_;
};

// The demo store, a store of odd texts and a damaged store in one
// database: each store's rows as its own SQLite database has them, each
// numbered in the order loaded; loaded again, a store keeps its id and has
// its rows once.
TEST_F(PostgresExport, ThreeStoresReadBackAsTheirSqliteDatabasesAndAReloadKeepsThem) {
  makeStore("shop1", writeDemo);
  makeStore("shop 2's", writeOddTexts);
  // The last record cut short by 10 bytes: status 4, and its rows.
  makeStore("shop3", [] {
    testing::writeSoundStore(testing::soundStoreInvoices(), -1, kSalesHeaderSize + 3 * sizeof(Invoice) - 10);
  });
  EXPECT_EQ(expectLoadedAsSqlite(*cluster_, "shop1"), 0);
  EXPECT_EQ(expectLoadedAsSqlite(*cluster_, "shop 2's"), 0);
  EXPECT_EQ(expectLoadedAsSqlite(*cluster_, "shop3"), 4);
  EXPECT_EQ(scalar("SELECT store, directory, code_page, invoice_count FROM stores ORDER BY store"),
            "1|shop1|437|320\n2|shop 2's|437|1\n3|shop3|437|3\n");

  const std::string counts = "SELECT store, count(*) FROM lines GROUP BY store ORDER BY store";
  const std::string before = scalar(counts);
  EXPECT_EQ(expectLoadedAsSqlite(*cluster_, "shop1"), 0);
  EXPECT_EQ(scalar("SELECT store, directory FROM stores ORDER BY store"), "1|shop1\n2|shop 2's\n3|shop3\n");
  EXPECT_EQ(scalar(counts), before);

  // The three in one script, as -C names them: each store's rows as its
  // own load gave them, the damaged one's status for the run.
  EXPECT_EQ(runExport({"-C", "shop1", "-C", "shop 2's", "-C", "shop3", "--format", "postgres", "--schema", "chain"},
                      "chain.sql"),
            4);
  const testing::ShellRun loaded = cluster_->load("chain.sql");
  EXPECT_EQ(loaded.status, 0) << loaded.output;
  EXPECT_EQ(scalar("SELECT store, directory FROM chain.stores ORDER BY store"), "1|shop1\n2|shop 2's\n3|shop3\n");
  for (const std::string store : {"shop1", "shop 2's", "shop3"}) {
    for (const Table& table : kTables) {
      SCOPED_TRACE(store + " " + table.name);
      EXPECT_EQ(postgresRows(*cluster_, "chain", store, table), postgresRows(*cluster_, "public", store, table));
    }
  }
}

// The README's three queries, in each database's dialect, answer alike.
TEST_F(PostgresExport, TheReadmesQueriesAnswerAsInSqlite) {
  writeDemo();
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "demo.db"}, "sqlite.out"), 0);
  ASSERT_EQ(runExport({"--format", "postgres"}, "demo.sql"), 0);
  ASSERT_EQ(cluster_->load("demo.sql").status, 0);
  const std::string readme = readFile(std::string(TESSELINK_SOURCE_DIR) + "/README.md").value_or("");
  for (const char* query : {"sales per month", "tax per state", "top items"}) {
    SCOPED_TRACE(query);
    std::string answers[2];
    for (int dialect = 0; dialect < 2; ++dialect) {
      const std::string marker = std::string(dialect == 0 ? "<!-- sqlite-query: " : "<!-- postgres-query: ") + query;
      const std::size_t at = readme.find(marker);
      ASSERT_NE(at, std::string::npos) << marker;
      const std::size_t begin = readme.find("```sql\n", at) + 7;
      const std::string sql = readme.substr(begin, readme.find("```", begin) - begin);
      const testing::ShellRun run =
          dialect == 0 ? runShell("sqlite3 -batch demo.db " + shellWord(sql)) : cluster_->query(sql);
      EXPECT_EQ(run.status, 0) << sql << run.output;
      answers[dialect] = run.output;
    }
    EXPECT_FALSE(answers[0].empty());
    EXPECT_EQ(answers[1], answers[0]);
  }
}

// The schema's name reaches SQL only quoted: a hostile one is a schema of
// that name, and the tables of public stay as they were.
TEST_F(PostgresExport, AHostileSchemaNameIsASchemaOfThatName) {
  testing::writeSoundStore();
  ASSERT_EQ(runExport({"--format", "postgres"}, "store.sql"), 0);
  ASSERT_EQ(cluster_->load("store.sql").status, 0);
  const std::string hostile = "x\"; DROP TABLE stores; --";
  makeStore("shop", [] { testing::writeSoundStore(); });
  EXPECT_EQ(expectLoadedAsSqlite(*cluster_, "shop", hostile), 0);
  EXPECT_EQ(scalar("SELECT directory FROM public.stores"), ".\n");
  EXPECT_EQ(scalar("SELECT count(*) FROM \"x\"\"; DROP TABLE stores; --\".invoices"), "3\n");
}

// A script that fails, wherever, leaves the database as it was: cut in
// the middle, a table of the export's name of another shape, a schema of
// another version.
TEST_F(PostgresExport, AFailingScriptLeavesTheDatabaseAsItWas) {
  writeDemo();
  ASSERT_EQ(runExport({"--format", "postgres"}, "demo.sql"), 0);
  ASSERT_EQ(cluster_->load("demo.sql").status, 0);
  // A change a load that went through would undo.
  scalar("UPDATE invoices SET total_cents = 0 WHERE position = 1");
  const std::string state =
      "SELECT count(*), sum(total_cents), (SELECT read_at FROM stores) FROM invoices JOIN lines USING (store, "
      "position)";
  const std::string before = scalar(state);

  const std::string script = readFile("demo.sql").value_or("");
  const std::size_t cut = script.find('\n', script.size() / 2);
  testing::writeFile("cut.sql", script.substr(0, cut / 2) + "\n" + script.substr(cut));
  EXPECT_NE(cluster_->load("cut.sql").status, 0);
  EXPECT_EQ(scalar(state), before);
  testing::writeFile("end.sql", script.substr(0, script.size() - std::strlen("COMMIT;\n")));
  cluster_->load("end.sql");
  EXPECT_EQ(scalar(state), before);

  scalar("UPDATE tesselink_schema SET version = 3");
  const testing::ShellRun refused = cluster_->load("demo.sql");
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.output.find("another version"), std::string::npos) << refused.output;
  scalar("UPDATE tesselink_schema SET version = 2");
  EXPECT_EQ(scalar(state), before);

  scalar("CREATE SCHEMA other; CREATE TABLE other.lines (position text)");
  ASSERT_EQ(runExport({"--format", "postgres", "--schema", "other"}, "other.sql"), 0);
  EXPECT_NE(cluster_->load("other.sql").status, 0);
  EXPECT_EQ(scalar("SELECT string_agg(table_name, ',') FROM information_schema.tables WHERE table_schema = 'other'"),
            "lines\n");
}

}  // namespace
}  // namespace tesselink
