// The catalogue as the export writes it: for each category a pass meets,
// the texts of its items, made once when the category file is read, so that
// a line costs a lookup and the copy of its item's price and nothing more.
#ifndef TESSELINK_EXPORT_EXPORT_CATALOG_H_
#define TESSELINK_EXPORT_EXPORT_CATALOG_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/export_format.h"
#include "number/extended.h"
#include "sales/category_cache.h"
#include "store/category.h"

namespace tesselink {

// What the export writes of one catalogue item.
struct ItemTexts {
  Extended price = 0;              // the price's value, as the totals take it
  std::string priceText = "0.00";  // MoneyText of the price
  std::optional<std::int64_t> priceCents = 0;
  // The item's part of a line row, behind its index: for kCsv
  // ",item_name,unit_price,unit_price_cents" (with the CSV's delimiter), for kJson
  // "item_name":..,"unit_price":..,"unit_price_cents":.. (export/invoice_export.h
  // gives the columns), for kPostgres the unit price's three COPY fields
  // (writeCopyAmount, export/postgres_export.h), for kXlsx the item's name
  // in UTF-8.
  std::string row;
};

// What the export writes of one category.
struct CategoryTexts {
  std::uint16_t number = 0;
  // The category's part of a line row, behind its number: for kCsv
  // ",category_name", for kJsonl "category_name":"..", for kXlsx the name
  // in UTF-8.
  std::string row;
  // The items the category file gives, itemCount of them (0 for a missing
  // file); an index past them gives the default item.
  std::vector<ItemTexts> items;
};

// The category texts of a pass, each made once from the category as
// `categories` loads it (loadCategory into a fresh Category): so a
// category's items are the items the viewer's load gives (an index past the
// end, a missing file or one cut short give default items whatever was
// loaded before), and a missing file has an empty name. The cache keeps the
// facts of each file it read for the pass, as the reports of a store's
// damage take them. At most kMaxKeptCategories categories are kept (as
// many as the cache holds, each at most 100 items' texts of a few hundred
// bytes), so that a store naming tens of thousands of categories cannot
// exhaust memory, while one naming a few thousand, present or missing, has
// each made once; beginInvoice empties a full catalogue, and only it does,
// so the texts of every line of an invoice stay in place until the next.
class ExportCatalog {
 public:
  static constexpr std::size_t kMaxKeptCategories = CategoryCache::kMaxHeldCategories;

  // Reads the categories through `categories`, which must outlive the
  // catalogue; kCsv rows separate their fields by `delimiter`.
  ExportCatalog(CategoryCache& categories, ExportFormat form, char delimiter = ',');
  ~ExportCatalog();
  ExportCatalog(const ExportCatalog&) = delete;
  ExportCatalog& operator=(const ExportCatalog&) = delete;

  // Called before each invoice's lines are looked up: empties the catalogue
  // when it keeps kMaxKeptCategories categories or more.
  void beginInvoice();

  // Category `number`, read now unless it is kept. The reference stays valid
  // until the next beginInvoice.
  const CategoryTexts& category(std::uint16_t number);

  // Item `index` of `category`, or the default item past its items.
  const ItemTexts& item(const CategoryTexts& category, std::uint16_t index) const {
    return index < category.items.size() ? category.items[index] : defaultItem_;
  }

  // The categories whose texts were made so far, and the categories kept now.
  std::size_t loads() const { return loads_; }
  std::size_t kept() const { return kept_.size(); }

 private:
  void makeTexts(const CatalogItem& item, ItemTexts& texts) const;

  CategoryCache& categories_;
  ExportFormat form_;
  char delimiter_;
  ItemTexts defaultItem_;
  // Slot n points at category n's texts while they are kept; kept_ owns them.
  std::vector<CategoryTexts*> byNumber_;
  std::vector<std::unique_ptr<CategoryTexts>> kept_;
  std::size_t loads_ = 0;
};

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_EXPORT_CATALOG_H_
