/*
 * Turns loaded categories into row text in the export's one form, so that invoice lines only copy
 * it. A lookup goes through a table indexed by category number; on a miss the category comes from
 * the cache, its items pass through makeTexts, and the result is stored. beginInvoice belongs
 * before an invoice's lookups, since emptying the catalogue destroys texts that earlier references
 * point at.
 */
#include "export/export_catalog.h"

#include <charconv>
#include <utility>

#include "base/code_page.h"
#include "export/export_text.h"
#include "export/json_writer.h"
#include "export/postgres_export.h"

namespace tesselink {

namespace {

// One slot for each 16-bit value, 65536 in all, so category() can index without a range check.
constexpr std::size_t kCategoryNumbers = std::size_t{UINT16_MAX} + 1;

// Absent cents append nothing, which leaves the CSV field empty. A 64-bit value takes at most 20
// characters with its sign, so the buffer suffices.
void appendCents(std::string& out, const std::optional<std::int64_t>& cents) {
  if (!cents) return;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, *cents).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

ExportCatalog::ExportCatalog(CategoryCache& categories, ExportFormat form, char delimiter)
    : categories_(categories), form_(form), delimiter_(delimiter), byNumber_(kCategoryNumbers, nullptr) {
  makeTexts(CatalogItem{}, defaultItem_);
}

ExportCatalog::~ExportCatalog() = default;

void ExportCatalog::makeTexts(const CatalogItem& item, ItemTexts& texts) const {
  texts.price = item.price.toExtended();
  MoneyText price;
  price.set(texts.price);
  texts.priceText = price.text();
  texts.priceCents = price.cents();
  texts.row.clear();
  const std::string_view name = exportedField(item.name);
  if (form_ == ExportFormat::kCsv) {
    // An item named Paint, "brush" at 2.50 gives ,"Paint, ""brush""",2.50,250 with the default
    // delimiter.
    texts.row += delimiter_;
    appendCsvCp437(texts.row, name, delimiter_);
    texts.row += delimiter_;
    texts.row += texts.priceText;
    texts.row += delimiter_;
    appendCents(texts.row, texts.priceCents);
  } else if (form_ == ExportFormat::kPostgres) {
    appendCopyAmount(texts.row, texts.priceText, texts.priceCents);
  } else if (form_ == ExportFormat::kXlsx) {
    storeCodePage().appendAsUtf8(texts.row, name);
  } else if (form_ == ExportFormat::kJsonl) {
    JsonWriter json(texts.row);
    json.key("item_name");
    json.cp437String(name);
    json.key("unit_price");
    json.string(texts.priceText);
    json.key("unit_price_cents");
    if (texts.priceCents) {
      json.number(*texts.priceCents);
    } else {
      json.null();
    }
  }
}

void ExportCatalog::beginInvoice() {
  if (kept_.size() < kMaxKeptCategories) return;
  // The slots are reset first, while the texts holding their numbers still exist.
  for (const std::unique_ptr<CategoryTexts>& texts : kept_) byNumber_[texts->number] = nullptr;
  kept_.clear();
}

const CategoryTexts& ExportCatalog::category(std::uint16_t number) {
  if (CategoryTexts* kept = byNumber_[number]) return *kept;
  const Category* const category = &categories_.category(number);
  ++loads_;

  auto texts = std::make_unique<CategoryTexts>();
  texts->number = number;
  const std::string_view name = exportedField(category->header.name);
  if (form_ == ExportFormat::kCsv) {
    texts->row += delimiter_;
    appendCsvCp437(texts->row, name, delimiter_);
  } else if (form_ == ExportFormat::kXlsx) {
    storeCodePage().appendAsUtf8(texts->row, name);
  } else if (form_ == ExportFormat::kJsonl) {
    JsonWriter json(texts->row);
    json.key("category_name");
    json.cp437String(name);
  }
  texts->items.resize(category->header.itemCount);
  for (std::uint16_t index = 0; index < category->header.itemCount; ++index) {
    makeTexts(itemAt(*category, index), texts->items[index]);
  }
  // Taken before the move leaves texts null. The object stays at its heap address when kept_
  // grows, so earlier references hold.
  byNumber_[number] = texts.get();
  kept_.push_back(std::move(texts));
  return *kept_.back();
}

}  // namespace tesselink
