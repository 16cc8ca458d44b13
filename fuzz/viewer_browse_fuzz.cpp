// Runs the whole viewer over the headless back end on a store made of the
// input's bytes and on a key script taken from the input, and checks what
// the viewer promises whatever the files hold: it ends, it leaves every
// store file as it found it, and it makes no file of its own.
//
// An input is laid out so that mutations keep its parts apart:
//
//   byte 0       flags: bits 0-1 how F2's printing goes (0 a discarding lp
//                on PATH, 1 no lp on PATH, 2 an lp that exits without
//                reading, 3 as 0); bits 2-7 leave out QZSALES.DAT, QZ.CNF,
//                CAT.000, CAT.001, CAT.002, CAT.003 in that order
//   byte 1       bit 0 folds every invoice line's category into 0-3 and its
//                item into 0-15, so that most lines name a present item
//   bytes 2-13   six little-endian 16-bit lengths, one per file above
//   then         the files' bytes in that order, each cut to what is left
//   then         the key script, one byte per key: 0xFF takes the next two
//                bytes as a raw key code (low byte first); any other byte
//                picks from kScriptKeys
//
// The printer is never the system's: PATH holds only one of the target's
// own directories while the viewer runs, and LPDEST and PRINTER are unset.
//
// When the corpus directory given on the command line is empty, the target
// fills it with a few inputs made from the demo store, so that the fuzzer
// starts from invoices whose lines resolve to real items.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "sales/invoice.h"
#include "screen/headless_backend.h"
#include "screen/screen_types.h"
#include "screen/toolkit.h"
#include "store/category.h"
#include "store/store_config.h"
#include "tools/demo_store.h"
#include "viewer/viewer.h"

namespace {

using tesselink::KeyCode;
using tesselink::fuzzing::require;

constexpr int kStoreFileCount = 6;
constexpr int kCategoryFiles = 4;
constexpr std::size_t kHeaderSize = 2 + 2 * kStoreFileCount;

// The longest key script taken from one input; the rest is ignored, so a
// run reads at most this many keys plus the Escs that end it.
constexpr std::size_t kMaxScriptKeys = 64;
// Escs the viewer may read after the script ran out. Every screen leaves on
// Esc, so the viewer has ended long before this many.
constexpr int kMaxEscsAfterScript = 16;

constexpr std::uint8_t kRawKey = 0xFF;

// The keys the viewer and its pick list act on, and some they ignore.
constexpr std::array<KeyCode, 35> kScriptKeys = {
    tesselink::kKeyPgDn, tesselink::kKeyPgUp, tesselink::kKeyEnter, tesselink::kKeyF2, tesselink::kKeyEsc,
    tesselink::kKeyUp, tesselink::kKeyDown, tesselink::kKeyLeft, tesselink::kKeyRight, tesselink::kKeyHome,
    tesselink::kKeyEnd, tesselink::kKeyPgDn, tesselink::kKeyDown, tesselink::kKeyEnter,
    0x3920,  // space
    0x1E61,  // a
    0x1E41,  // A
    0x1071,  // q
    0x2D78,  // x
    0x0231,  // 1
    0x0F09,  // Tab
    0x0E08,  // Backspace
    0x3B00,  // F1
    0x4400,  // F10
    // The browse loop's own keys, and a '#' for the go-to window.
    tesselink::kKeyF5, tesselink::kKeyCtrlG, tesselink::kKeyF3, tesselink::kKeyCtrlF, tesselink::kKeyShiftF3,
    tesselink::kKeyCtrlHome, tesselink::kKeyCtrlEnd, tesselink::kKeyCtrlPgUp, tesselink::kKeyCtrlPgDn,
    tesselink::kKeyCtrlL,
    0x0423,  // #
};

enum class Printer { kDiscards, kMissing, kExitsAtOnce };

struct Directories {
  std::string store;
  std::string lpDiscards;
  std::string lpMissing;
  std::string lpExitsAtOnce;
};

Directories& directories() {
  static Directories paths;
  return paths;
}

std::string storeFileName(int file) {
  if (file == 0) return tesselink::kSalesFileName;
  if (file == 1) return tesselink::kConfigFileName;
  return tesselink::categoryFileName(static_cast<std::uint16_t>(file - 2));
}

// ------------------------------------------------------------ the input

struct FuzzInput {
  Printer printer = Printer::kDiscards;
  std::array<bool, kStoreFileCount> present{};
  std::array<std::vector<std::uint8_t>, kStoreFileCount> files;
  std::vector<KeyCode> keys;
};

std::uint16_t readLittle16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

// Sets every line of every whole record to a category file the input may
// hold and an item number its few records may reach.
void foldInvoiceLines(std::vector<std::uint8_t>& sales) {
  using tesselink::Invoice;
  using tesselink::InvoiceLine;
  for (std::size_t record = tesselink::kSalesHeaderSize; record + sizeof(Invoice) <= sales.size();
       record += sizeof(Invoice)) {
    for (int line = 0; line < tesselink::kMaxInvoiceLines; ++line) {
      std::uint8_t* bytes = sales.data() + record + offsetof(Invoice, lines) + sizeof(InvoiceLine) * line;
      bytes[offsetof(InvoiceLine, category)] &= kCategoryFiles - 1;
      bytes[offsetof(InvoiceLine, category) + 1] = 0;
      bytes[offsetof(InvoiceLine, item)] &= 0x0F;
      bytes[offsetof(InvoiceLine, item) + 1] = 0;
    }
  }
}

FuzzInput parseInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input;
  std::uint8_t header[kHeaderSize] = {};
  std::memcpy(header, data, std::min(size, kHeaderSize));
  std::size_t at = std::min(size, kHeaderSize);

  switch (header[0] & 0x03) {
    case 1: input.printer = Printer::kMissing; break;
    case 2: input.printer = Printer::kExitsAtOnce; break;
    default: input.printer = Printer::kDiscards; break;
  }
  for (int file = 0; file < kStoreFileCount; ++file) {
    input.present[file] = (header[0] & (0x04 << file)) == 0;
    const std::size_t length = std::min<std::size_t>(readLittle16(header + 2 + 2 * file), size - at);
    input.files[file].assign(data + at, data + at + length);
    at += length;
  }
  if (header[1] & 0x01) foldInvoiceLines(input.files[0]);

  while (at < size && input.keys.size() < kMaxScriptKeys) {
    if (data[at] == kRawKey && at + 2 < size) {
      input.keys.push_back(readLittle16(data + at + 1));
      at += 3;
    } else {
      input.keys.push_back(kScriptKeys[data[at] % kScriptKeys.size()]);
      at += 1;
    }
  }
  return input;
}

// ------------------------------------------------------------ the store

// Every store file is stamped with this time once written, so that any
// write by the viewer shows in its times whatever the clock's granularity.
constexpr timespec kStampedTime = {946684800, 0};  // 2000-01-01

struct FileState {
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
};

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void emptyStoreDirectory() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

std::array<FileState, kStoreFileCount> writeStore(const FuzzInput& input) {
  emptyStoreDirectory();
  std::array<FileState, kStoreFileCount> states{};
  for (int file = 0; file < kStoreFileCount; ++file) {
    if (!input.present[file]) continue;
    const std::string name = storeFileName(file);
    tesselink::fuzzing::writeWholeFile(name.c_str(), input.files[file].data(), input.files[file].size());
    const timespec times[2] = {kStampedTime, kStampedTime};
    require(::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0);
    struct stat status {};
    require(::stat(name.c_str(), &status) == 0);
    states[file] = {status.st_ino, status.st_mtim, status.st_ctim};
  }
  return states;
}

std::vector<std::uint8_t> readWholeFile(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    if (fd >= 0) ::close(fd);
    return bytes;
  }
  bytes.resize(static_cast<std::size_t>(status.st_size) + 1);  // one more shows a file that grew
  ssize_t got = 0;
  std::size_t filled = 0;
  while (filled < bytes.size() && (got = ::read(fd, bytes.data() + filled, bytes.size() - filled)) > 0) {
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

// The store directory holds exactly the files written, each the same file
// with the same bytes and untouched times.
void requireStoreUnchanged(const FuzzInput& input, const std::array<FileState, kStoreFileCount>& before) {
  int presentCount = 0;
  for (int file = 0; file < kStoreFileCount; ++file) {
    const std::string name = storeFileName(file);
    struct stat status {};
    const bool exists = ::lstat(name.c_str(), &status) == 0;
    require(exists == input.present[file]);
    if (!exists) continue;
    ++presentCount;
    require(S_ISREG(status.st_mode));
    require(status.st_ino == before[file].inode);
    require(sameTime(status.st_mtim, before[file].modified));
    require(sameTime(status.st_ctim, before[file].changed));
    require(readWholeFile(name) == input.files[file]);
  }
  std::error_code error;
  const auto entries =
      std::distance(std::filesystem::directory_iterator(".", error), std::filesystem::directory_iterator());
  require(!error && entries == presentCount);
}

// ------------------------------------------------------------ the printer

void writeScript(const std::string& path, const char* text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  tesselink::fuzzing::writeWholeFile(path.c_str(), bytes, std::strlen(text));
  require(::chmod(path.c_str(), 0755) == 0);
}

void makeDirectory(const std::string& path) { require(::mkdir(path.c_str(), 0755) == 0); }

// Makes the PATH directories, one per way printing can go, beside the
// store directory. Their lp scripts name their commands by absolute path,
// since PATH holds nothing else while they run.
void makePrinterDirectories(const std::string& scratch) {
  Directories& paths = directories();
  paths.lpDiscards = scratch + "/lp-discards";
  paths.lpMissing = scratch + "/lp-missing";
  paths.lpExitsAtOnce = scratch + "/lp-exits-at-once";
  makeDirectory(paths.lpDiscards);
  makeDirectory(paths.lpMissing);
  makeDirectory(paths.lpExitsAtOnce);
  writeScript(paths.lpDiscards + "/lp", "#!/bin/sh\nexec /bin/cat >/dev/null\n");
  writeScript(paths.lpExitsAtOnce + "/lp", "#!/bin/sh\nexit 1\n");
  ::unsetenv("LPDEST");
  ::unsetenv("PRINTER");
}

void usePrinter(Printer printer) {
  const Directories& paths = directories();
  const std::string& path = printer == Printer::kMissing       ? paths.lpMissing
                            : printer == Printer::kExitsAtOnce ? paths.lpExitsAtOnce
                                                               : paths.lpDiscards;
  require(::setenv("PATH", path.c_str(), 1) == 0);
}

// ------------------------------------------------------------ the keys

// The headless back end with a bound on the Escs read after the script: a
// viewer that keeps asking for keys once every screen should have closed
// is caught as a loop, not left to run until the fuzzer's timeout.
class BoundedBackend : public tesselink::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  KeyCode readKey() override {
    require(exhaustedReads() < kMaxEscsAfterScript);
    return HeadlessBackend::readKey();
  }
};

// ------------------------------------------------------------ the seeds

void appendLittle16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

struct Seed {
  std::uint8_t flags;
  std::uint8_t fold;
  std::vector<int> invoices;     // demo invoice indices, in the seed's order
  std::size_t itemsPerCategory;  // records kept behind each category header
  std::vector<std::uint8_t> keys;
};

std::uint8_t keyByte(KeyCode key) {
  const auto* found = std::find(kScriptKeys.begin(), kScriptKeys.end(), key);
  return static_cast<std::uint8_t>(found - kScriptKeys.begin());
}

std::vector<std::uint8_t> seedInput(const Seed& seed, const std::string& demo) {
  using tesselink::Invoice;
  const std::vector<std::uint8_t> demoSales = readWholeFile(demo + "/" + storeFileName(0));
  std::array<std::vector<std::uint8_t>, kStoreFileCount> files;
  appendLittle16(files[0], seed.invoices.size());
  files[0].resize(tesselink::kSalesHeaderSize, 0);
  for (const int index : seed.invoices) {
    const auto start = demoSales.begin() + tesselink::invoiceOffset(static_cast<std::uint16_t>(index));
    files[0].insert(files[0].end(), start, start + sizeof(Invoice));
  }
  files[1] = readWholeFile(demo + "/" + storeFileName(1));
  for (int file = 2; file < kStoreFileCount; ++file) {
    files[file] = readWholeFile(demo + "/" + storeFileName(file));
    const std::size_t kept = sizeof(tesselink::CategoryHeader) + sizeof(tesselink::CatalogItem) * seed.itemsPerCategory;
    files[file].resize(std::min(files[file].size(), kept));
  }

  std::vector<std::uint8_t> input = {seed.flags, seed.fold};
  for (const auto& file : files) appendLittle16(input, file.size());
  for (const auto& file : files) input.insert(input.end(), file.begin(), file.end());
  input.insert(input.end(), seed.keys.begin(), seed.keys.end());
  return input;
}

// The first corpus directory named on the command line, when it exists and
// is empty; "" otherwise.
std::string emptyCorpusDirectory(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    std::error_code error;
    if (std::filesystem::is_directory(argv[i], error) && std::filesystem::is_empty(argv[i], error) && !error) {
      return std::filesystem::absolute(argv[i], error).string();
    }
    return "";
  }
  return "";
}

void writeSeeds(const std::string& corpus, const std::string& scratch) {
  const std::string demo = scratch + "/demo";
  if (!tesselink::demo::writeDemoStore(tesselink::demo::buildDemoStore(), demo)) return;

  using namespace tesselink;
  const std::uint8_t pgDn = keyByte(kKeyPgDn);
  const std::uint8_t pgUp = keyByte(kKeyPgUp);
  const std::uint8_t enter = keyByte(kKeyEnter);
  const std::uint8_t f2 = keyByte(kKeyF2);
  const std::uint8_t esc = keyByte(kKeyEsc);
  const std::uint8_t down = keyByte(kKeyDown);
  const std::uint8_t end = keyByte(kKeyEnd);
  const std::uint8_t home = keyByte(kKeyHome);
  const std::uint8_t space = keyByte(0x3920);
  const std::uint8_t letter = keyByte(0x1E61);
  const int full = demo::kFullInvoiceIndex;
  const int empty = demo::kEmptyInvoiceIndex;

  const Seed seeds[] = {
      {0x00, 1, {0, 1, 2, full}, 12, {enter, esc, down, enter, esc, f2, pgDn, pgDn, pgDn, end, enter, esc, pgUp, esc}},
      {0x01, 1, {full, 0, empty}, 3, {f2, pgDn, f2, pgDn, enter, space, letter, home, esc}},
      {0x02, 1, {0, empty, 3}, 12, {f2, enter, esc, pgDn, pgDn, f2, pgUp, down, down, enter, esc, esc}},
      {0x00, 0, {4, 5, 6}, 1, {pgDn, enter, esc, pgDn, end, enter, esc, esc}},
      {0x04, 1, {0}, 2, {enter, esc}},                                    // no QZSALES.DAT
      {0xE8, 1, {0, full}, 12, {enter, esc, pgDn, enter, esc, f2, esc}},  // no QZ.CNF, CAT.001..003
  };
  int number = 0;
  for (const Seed& seed : seeds) {
    const std::vector<std::uint8_t> input = seedInput(seed, demo);
    std::ofstream out(corpus + "/demo-seed-" + std::to_string(number++), std::ios::binary);
    out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  std::error_code ignored;
  std::filesystem::remove_all(demo, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tesselink::fuzzing::anchorArguments(argc, argv);
  const std::string corpus = emptyCorpusDirectory(*argc, *argv);
  tesselink::fuzzing::enterScratchDirectory("tesselink-viewer-fuzz");
  std::error_code error;
  const std::string scratch = std::filesystem::current_path(error).string();
  require(!error);
  makePrinterDirectories(scratch);
  if (!corpus.empty()) writeSeeds(corpus, scratch);

  directories().store = scratch + "/store";
  makeDirectory(directories().store);
  require(::chdir(directories().store.c_str()) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = parseInput(data, size);
  const auto before = writeStore(input);
  usePrinter(input.printer);

  BoundedBackend backend{std::span<const KeyCode>(input.keys)};
  tesselink::Result<tesselink::Viewer::Ending> ending = tesselink::Viewer::Ending::kLeft;
  {
    tesselink::WindowToolkit toolkit(backend);
    tesselink::Viewer viewer(toolkit);
    ending = viewer.run();
  }
  using Ending = tesselink::Viewer::Ending;
  require(ending == (input.present[0] ? Ending::kLeft : Ending::kSalesFileMissing));
  requireStoreUnchanged(input, before);
  return 0;
}
