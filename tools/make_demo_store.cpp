// make_demo_store DIRECTORY: makes DIRECTORY (or fills it when it is empty)
// with a complete demo store: QZ.CNF, the category files CAT.000 onwards and
// QZSALES.DAT. The same bytes every run.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/demo_store.h"

namespace {

constexpr char kUsage[] =
    "Usage: make_demo_store DIRECTORY\n"
    "Makes DIRECTORY, or fills it when it is empty, with the demo store: QZ.CNF,\n"
    "the category files CAT.000 onwards and QZSALES.DAT, the same bytes every run.\n";

// A usage error: one line naming it and where the usage is; status 2.
int usageError(const std::string& what) {
  std::fprintf(stderr, "make_demo_store: %s\nTry 'make_demo_store --help'.\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 3;
  }
  if (argc < 2) return usageError("no directory given");
  if (argc > 2) return usageError(std::string("unexpected argument '") + argv[2] + "'");
  // A directory whose name starts with '-' is taken for an option: say so
  // rather than make a directory named like one (give it as ./-name).
  if (argv[1][0] == '-') return usageError(std::string("unknown option '") + argv[1] + "'");
  const tesselink::demo::DemoStore store = tesselink::demo::buildDemoStore();
  if (const tesselink::Status written = tesselink::demo::writeDemoStore(store, argv[1]); !written) {
    std::fprintf(stderr, "make_demo_store: %s\n", written.text().c_str());
    return 1;
  }
  std::size_t items = 0;
  for (const auto& category : store.categories) items += category.items.size();
  std::printf("Made a demo store in %s: %zu categories, %zu items, %zu invoices.\n", argv[1], store.categories.size(),
              items, store.invoices.size());
  return 0;
}
