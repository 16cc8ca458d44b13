// Reads arbitrary bytes as a numbered text file: the text is the file's bytes
// unchanged, of the file's size, with a NUL behind them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_files.h"
#include "store/catalog_maintenance.h"

using tesselink::fuzzing::require;
using tesselink::fuzzing::writeWholeFile;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tesselink::fuzzing::anchorArguments(argc, argv);
  tesselink::fuzzing::enterScratchDirectory("tesselink-numbered-text-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeWholeFile("007.042", data, size);

  tesselink::NumberedTextReader reader;
  const char* text = reader.loadNumberedText(7, 42);
  require(text != nullptr && reader.textSize() == size);
  require(size == 0 || std::memcmp(text, data, size) == 0);
  require(text[size] == '\0');
  require(reader.loadNumberedText(7, 43) == nullptr && reader.text() == nullptr);
  return 0;
}
