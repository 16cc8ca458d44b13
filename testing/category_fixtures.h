// Helpers for the tests of the category files and their upkeep: record
// fixtures on top of the store's general test helpers.
#ifndef TESSELINK_TESTING_CATEGORY_FIXTURES_H_
#define TESSELINK_TESTING_CATEGORY_FIXTURES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "store/category.h"
#include "store/text_field.h"
#include "testing/store_files.h"

namespace tesselink::testing {

// The bytes of a default item, as an empty slot reads and is written.
inline const std::string kDefaultItemBytes = bytesOf(CatalogItem{});

inline CategoryHeader makeHeader(std::string_view name, std::uint16_t itemCount, std::string_view firstNote = "") {
  CategoryHeader header;
  setFieldText(header.name, name);
  setFieldText(header.notes[0], firstNote);
  header.itemCount = itemCount;
  return header;
}

// An item whose every byte tells where it came from: the name and notes hold
// `tag`, the price mantissa `tag` too.
inline CatalogItem taggedItem(std::string_view tag) {
  DecimalNumber price;
  price.mantissa = static_cast<std::int64_t>(tag.size()) * 1000 + static_cast<unsigned char>(tag[0]);
  price.exponentCode = 145;
  return makeCatalogItem(tag, {tag, "second line", "third line", tag}, price);
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_CATEGORY_FIXTURES_H_
