// Checks a store made of arbitrary bytes and holds the check to what it
// promises: it ends, every finding is one line naming a store file with a
// position from 1, and the summary counts exactly the findings handed on.
//
// The input is cut into the store's files: its first byte tells how many
// bytes QZ.CNF gets (0 to 255, scaled to 0 to 510), its second how many
// CAT.000 gets (scaled by 160, so a whole category fits), and the rest is
// QZSALES.DAT.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check/store_check.h"
#include "fuzz/fuzz_files.h"
#include "sales/invoice.h"
#include "store/store_config.h"

namespace {

using tesselink::fuzzing::require;
using tesselink::fuzzing::writeWholeFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tesselink::fuzzing::anchorArguments(argc, argv);
  tesselink::fuzzing::enterScratchDirectory("tesselink-check-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t configBytes = std::size_t{data[0]} * 2;
  std::size_t categoryBytes = std::size_t{data[1]} * 160;
  data += 2;
  size -= 2;
  if (configBytes > size) configBytes = size;
  writeWholeFile(tesselink::kConfigFileName, data, configBytes);
  data += configBytes;
  size -= configBytes;
  if (categoryBytes > size) categoryBytes = size;
  writeWholeFile("CAT.000", data, categoryBytes);
  writeWholeFile(tesselink::kSalesFileName, data + categoryBytes, size - categoryBytes);

  tesselink::CheckSummary counted;
  const auto summary = tesselink::checkStore([&](const tesselink::Finding& finding) {
    require(!finding.file.empty() && finding.file.find('\n') == std::string::npos);
    require(!finding.message.empty() && finding.message.find('\n') == std::string::npos);
    require(!finding.position || *finding.position >= 1);
    std::string text;
    tesselink::appendFindingText(text, finding);
    std::string json;
    tesselink::appendFindingJson(json, finding);
    require(text.find('\n') == text.size() - 1 && json.find('\n') == json.size() - 1);
    counted.count(finding.level());
    return true;
  });
  require(summary.isOk());
  require(summary->errors == counted.errors && summary->warnings == counted.warnings &&
          summary->notices == counted.notices);
  require(summary->invoices <= 65535);
  return 0;
}
