// make_demo_store DIR: makes DIR (or fills it when it is empty) with a
// complete demo store: QZ.CNF, the category files CAT.000 onwards and
// QZSALES.DAT. The same bytes every run.
#include <cstdio>
#include <string>

#include "tools/demo_store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_store DIRECTORY\n");
    return 2;
  }
  const tesselink::demo::DemoStore store = tesselink::demo::buildDemoStore();
  std::string error;
  if (!tesselink::demo::writeDemoStore(store, argv[1], error)) {
    std::fprintf(stderr, "make_demo_store: %s\n", error.c_str());
    return 1;
  }
  std::size_t items = 0;
  for (const auto& category : store.categories) items += category.items.size();
  std::printf("Made a demo store in %s: %zu categories, %zu items, %zu invoices.\n", argv[1],
              store.categories.size(), items, store.invoices.size());
  return 0;
}
