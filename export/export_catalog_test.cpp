// The export's catalogue: the viewer's items, each category file read once,
// and a full catalogue emptied only between invoices.
#include "export/export_catalog.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/export_text.h"
#include "export/invoice_export.h"
#include "number/money_format.h"
#include "sales/sales_file.h"
#include "sales/store_damage.h"
#include "store/text_field.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::bytesOf;
using testing::ScratchDirectory;
using testing::writeCategory;
using testing::writeFile;

// Category `number` holding one item named after it.
void writeOneItemCategory(std::uint16_t number) {
  writeCategory(number, {testing::item("item of " + std::to_string(number), number)});
}

// Each item's texts are those of the item the viewer's own load gives,
// whatever was loaded before, and each file is read once.
TEST(ExportCatalog, GivesTheViewersItemsAndReadsEachCategoryOnce) {
  ScratchDirectory directory;
  testing::writeCategoriesOfEveryShape({testing::item("Claw hammer   ", 1000), testing::item("Paint, \"brush\"", 250)});
  StoreConfig config;
  CategoryCache cache(config);
  ExportCatalog catalog(cache, ExportFormat::kCsv);
  StoreConfig viewerConfig;
  FileStream viewerStream;
  Category viewerCategory;
  // clang-format off
  const std::pair<std::uint16_t, std::uint16_t> requests[] = {
      {0, 1}, {4, 2}, {2, 0}, {0, 0}, {3, 1}, {1, 0}, {3, 4}, {4, 99}, {4, 100}, {2, 3}, {0, 7}, {3, 0}, {4, 0}};
  // clang-format on
  for (const auto& [number, index] : requests) {
    SCOPED_TRACE("category " + std::to_string(number) + " item " + std::to_string(index));
    loadCategory(viewerStream, viewerConfig, viewerCategory, number);
    const CatalogItem expected = itemAt(viewerCategory, index);
    catalog.beginInvoice();
    const CategoryTexts& category = catalog.category(number);
    const ItemTexts& item = catalog.item(category, index);
    EXPECT_EQ(item.price, expected.price.toExtended());
    EXPECT_EQ(item.priceText, formatMoney(expected.price.toExtended(), 0));
    std::string row = ",";
    appendCsvCp437(row, exportedField(expected.name));
    row += "," + item.priceText + "," + std::to_string(*item.priceCents);
    EXPECT_EQ(item.row, row);
  }
  EXPECT_EQ(catalog.loads(), 5u);
  EXPECT_EQ(cache.loads(), 4u) << "every file once; the missing one never";
  EXPECT_EQ(config.currentCategory, 1) << "as the last load, of category 1, leaves it";
  EXPECT_EQ(catalog.category(0).items[1].row, ",\"Paint, \"\"brush\"\"\",2.50,250");
  EXPECT_EQ(catalog.category(0).items[0].row, ",Claw hammer,10.00,1000");
  EXPECT_EQ(catalog.category(0).row, ",Category 0");
  // A missing file has no name, even after a category that has one.
  EXPECT_EQ(catalog.category(1).row, ",");
  EXPECT_EQ(catalog.category(2).row, ",Short");

  ExportCatalog json(cache, ExportFormat::kJsonl);
  EXPECT_EQ(json.category(0).row, "\"category_name\":\"Category 0\"");
  EXPECT_EQ(json.category(0).items[1].row,
            "\"item_name\":\"Paint, \\\"brush\\\"\",\"unit_price\":\"2.50\",\"unit_price_cents\":250");
  EXPECT_EQ(json.item(json.category(0), 9).row, "\"item_name\":\"\",\"unit_price\":\"0.00\",\"unit_price_cents\":0");
  ExportCatalog none(cache, ExportFormat::kSqlite);
  EXPECT_EQ(none.category(0).row, "");
  EXPECT_EQ(none.category(0).items[0].row, "");
  EXPECT_EQ(none.category(0).items[0].priceText, "10.00");
}

// An invoice's lines keep their categories however many the store names:
// a catalogue that fills up during an invoice is emptied at the next.
TEST(ExportCatalog, KeepsEveryCategoryOfAnInvoiceAndEmptiesOnlyBetweenInvoices) {
  ScratchDirectory directory;
  constexpr auto kLimit = static_cast<std::uint16_t>(ExportCatalog::kMaxKeptCategories);
  for (std::uint16_t number = 0; number < kLimit + 60; ++number) writeOneItemCategory(number);
  StoreConfig config;
  CategoryCache cache(config);
  ExportCatalog catalog(cache, ExportFormat::kCsv);
  catalog.beginInvoice();
  for (std::uint16_t number = 0; number < kLimit - 10; ++number) catalog.category(number);
  EXPECT_EQ(catalog.kept(), kLimit - 10u);

  // One invoice of 50 new categories: the catalogue passes its limit and
  // keeps each, so the first stays where it is while the last are read.
  catalog.beginInvoice();
  std::vector<const CategoryTexts*> invoice;
  for (std::uint16_t number = kLimit; number < kLimit + 50; ++number) invoice.push_back(&catalog.category(number));
  EXPECT_EQ(catalog.kept(), kLimit + 40u);
  for (std::size_t k = 0; k < invoice.size(); ++k) {
    EXPECT_EQ(invoice[k]->number, kLimit + k);
    EXPECT_EQ(invoice[k]->items.at(0).row, ",item of " + std::to_string(kLimit + k) + "," +
                                               formatMoney(static_cast<Extended>(kLimit + k) / 100, 0) + "," +
                                               std::to_string(kLimit + k));
  }
  EXPECT_EQ(&catalog.category(kLimit), invoice[0]);
  EXPECT_EQ(catalog.loads(), kLimit + 40u);

  // The next invoice begins with an empty catalogue, read afresh.
  catalog.beginInvoice();
  EXPECT_EQ(catalog.kept(), 0u);
  EXPECT_EQ(catalog.category(0).items.at(0).row, ",item of 0,0.00,0");
  EXPECT_EQ(catalog.loads(), kLimit + 41u);
}

// The export's pass notes each record's damage after the catalogue has
// looked up its lines: the facts of every category then come from the
// cache's first read, so noting reads no category file, even in a store of
// more categories than the catalogue and the cache keep, whose files the
// catalogue reads again once it was emptied.
TEST(ExportCatalog, NotingARecordsDamageReadsNoCategoryFile) {
  ScratchDirectory directory;
  constexpr int kCategories = static_cast<int>(CategoryCache::kMaxHeldCategories) + 200;
  for (int number = 0; number < kCategories; ++number) {
    if (number % 7 != 3) writeOneItemCategory(static_cast<std::uint16_t>(number));  // every seventh missing
  }
  std::vector<Invoice> invoices;
  for (int pass = 0; pass < 2; ++pass) {
    for (int first = 0; first < kCategories; first += kMaxInvoiceLines) {
      Invoice invoice{};
      invoice.invoiceNumber = static_cast<std::uint32_t>(invoices.size());
      for (int number = first; number < std::min(first + kMaxInvoiceLines, kCategories); ++number) {
        invoice.lines[invoice.lineCount++] = {static_cast<std::uint16_t>(number),
                                              static_cast<std::uint16_t>(number % 2), 1};
      }
      invoices.push_back(invoice);
    }
  }
  writeFile(kSalesFileName, salesFileBytes(static_cast<std::uint16_t>(invoices.size()), invoices));

  StoreConfig config;
  FileStream sales;
  ASSERT_TRUE(sales.openExisting(kSalesFileName));
  CategoryCache categories(config);
  ExportCatalog catalog(categories, ExportFormat::kCsv);
  SalesPassDamage damage(sales, static_cast<std::uint16_t>(invoices.size()), categories);
  SalesFileReader records(sales, static_cast<std::uint16_t>(invoices.size()));
  ExportedInvoice exported;
  Invoice invoice{};
  std::size_t notedLoads = 0;
  while (records.next(invoice)) {
    fillExportedInvoice(exported, records.recordsRead(), invoice, catalog, config, CardNumbers::kLastFour);
    const std::size_t loads = categories.loads();
    damage.noteRecord(records, invoice);
    notedLoads += categories.loads() - loads;
  }
  damage.finish(sales, records);
  EXPECT_EQ(notedLoads, 0u);
  // Both passes read every category: the second after the catalogue was emptied.
  EXPECT_EQ(catalog.loads(), 2u * kCategories);
  // Every line of an odd item lies beyond its category of one item, every
  // seventh category has no file: each invoice shows both, in both passes.
  const std::uint32_t perPass = (kCategories + kMaxInvoiceLines - 1) / kMaxInvoiceLines;
  EXPECT_EQ(damage.damage().tally(DamageKind::kItemBeyondCategory).count, 2 * perPass);
  EXPECT_EQ(damage.damage().tally(DamageKind::kCategoryMissing).count, 2 * perPass);
  EXPECT_EQ(damage.damage().tally(DamageKind::kCategoryMissing).categories.size(), (kCategories + 3) / 7u);
}

}  // namespace
}  // namespace tesselink
