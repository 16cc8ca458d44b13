// Stores written on DOS PCs set to another code page than 437, with names
// of their countries, read through the built program with --code-page: the
// screen, find, the export in its three forms, the printout in both
// encodings and the check, with the right code page and with the wrong one.
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/cp437.h"
#include "testing/built_program.h"
#include "testing/file_bytes.h"
#include "testing/tmux_session.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::TmuxSession;

// A store's texts, in UTF-8; they are written in the bytes of `codePage`.
struct CountryStore {
  int codePage;
  std::string name;
  std::string address;
  std::string city;
  std::string item;
  std::string typedName;  // the name's first word in the other letter case, for find
  int suggested;          // what the check suggests when the store is read as 437
  std::string rescued;    // of the texts with letters outside ASCII, those 437 reads worse
};

const CountryStore kStores[] = {
    {850, "Ángel Jørgensen", "Søndergade 5", "Århus", "Smørrebrød", "ÁNGEL", 850,
     "3 of 4"},  // Å of Århus is the same byte in 437
    {852, "Łukasz Dvořák", "Ulica Żółta 3", "Łódź", "Kiełbasa", "łUKASZ", 852, "3 of 4"},
    // 865 reads Nordic names as 850 does, and the check names 850 first.
    {865, "Søren Ødegård", "Storgata 1", "Tromsø", "Fårikål", "SØREN", 850, "2 of 3"},
    {866, "Иванов Пётр", "Тверская 7", "Москва", "Пирожки", "иванов", 866, "4 of 4"},
};

// The UTF-8 text in the bytes of `codePage`: ASCII as it is, every other
// character as its byte there.
std::string encoded(const CodePage& codePage, std::string_view utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t ch = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) ch = ch << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    if (ch < 0x80) {
      bytes += static_cast<char>(ch);
    } else {
      const std::optional<std::uint8_t> byte = codePage.byteOf(ch);
      EXPECT_TRUE(byte.has_value()) << "U+" << std::hex << static_cast<unsigned>(ch) << " in " << codePage.number();
      bytes += static_cast<char>(byte.value_or('?'));
    }
  }
  return bytes;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CodePageStore : public ::testing::TestWithParam<CountryStore> {
 protected:
  void SetUp() override {
    const Result<CodePage> loaded = CodePage::load(GetParam().codePage);
    ASSERT_TRUE(loaded.isOk()) << loaded.status().text();
    codePage_ = *loaded;
    const CountryStore& store = GetParam();
    testing::writeSettings(testing::storeSettings());
    testing::writeCategory(0, {testing::item(encoded(codePage_, store.item), 1250)});
    Invoice first = testing::customerInvoice(1001, "Robert Smith", "PA");
    first.paymentFlags = kPayCash;
    testing::addLine(first, 0, 0, 1);
    Invoice second = testing::customerInvoice(1002, encoded(codePage_, store.name), "PA");
    setFieldText(second.address, encoded(codePage_, store.address));
    setFieldText(second.city, encoded(codePage_, store.city));
    second.paymentFlags = kPayCash;
    testing::addLine(second, 0, 0, 2);
    testing::writeSales({first, second});
  }

  // The built program's output for `args` after it, in the store, and its
  // exit status.
  std::string run(std::vector<std::string> args, int* status = nullptr) {
    std::vector<std::string> words = testing::builtProgramWords(TESSELINK_BINARY);
    words.insert(words.end(), {"-C", directory_.path().string()});
    words.insert(words.end(), args.begin(), args.end());
    int waitStatus = 0;
    std::string out = testing::runProgram(words, &waitStatus);
    if (status != nullptr) *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return out;
  }
  std::string codePageWord() const { return std::to_string(GetParam().codePage); }

  testing::ScratchDirectory directory_{"tesselink-code-page"};
  CodePage codePage_;
};

TEST_P(CodePageStore, TheExportWritesTheTextsInUtf8InEveryForm) {
  const CountryStore& store = GetParam();
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"--format", "csv"}, std::vector<std::string>{"--format", "jsonl"}}) {
    std::vector<std::string> args = {"export", "--code-page", codePageWord()};
    args.insert(args.end(), form.begin(), form.end());
    int status = -1;
    const std::string out = run(args, &status);
    EXPECT_EQ(status, 0);
    for (const std::string& text : {store.name, store.address, store.city, store.item}) {
      EXPECT_TRUE(contains(out, text)) << form[1] << " lacks " << text << ":\n" << out;
    }
  }
  int status = -1;
  run({"export", "--code-page", codePageWord(), "--format", "sqlite", "--output", "store.db"}, &status);
  ASSERT_EQ(status, 0);
  const std::string rows = testing::runProgram(
      {"sqlite3", "-batch", (directory_.path() / "store.db").string(),
       "SELECT name, address, city FROM invoices WHERE invoice_number = 1002; SELECT name FROM items"});
  EXPECT_EQ(rows, store.name + "|" + store.address + "|" + store.city + "\n" + store.item + "\n");
  // Read as 437, the same store gives other characters.
  EXPECT_FALSE(contains(run({"export"}), store.name));
}

TEST_P(CodePageStore, ThePrintoutIsUtf8OrTheStoresOwnBytes) {
  const CountryStore& store = GetParam();
  const std::string utf8 = run({"print", "--code-page", codePageWord(), "--invoice", "1002"});
  EXPECT_TRUE(contains(utf8, store.name)) << utf8;
  EXPECT_TRUE(contains(utf8, store.item)) << utf8;
  for (const std::string encoding : {"store", "cp437"}) {
    const std::string raw =
        run({"print", "--code-page", codePageWord(), "--invoice", "1002", "--print-encoding", encoding});
    EXPECT_TRUE(contains(raw, encoded(codePage_, store.name))) << encoding;
    EXPECT_TRUE(contains(raw, encoded(codePage_, store.item))) << encoding;
  }
}

TEST_P(CodePageStore, TheCheckSuggestsTheCodePageOnlyWhenTheWrongOneIsGiven) {
  const CountryStore& store = GetParam();
  const std::string right = run({"check", "--code-page", codePageWord()});
  EXPECT_FALSE(contains(right, "other-code-page")) << right;
  const std::string wrong = run({"check"});
  const std::string suggested = std::to_string(store.suggested);
  EXPECT_TRUE(contains(wrong, "QZSALES.DAT: warning: other-code-page: texts read better in code page " + suggested +
                                  " (" + store.rescued + " names with letters outside ASCII; \""))
      << wrong;
  EXPECT_TRUE(contains(wrong, "): try --code-page " + suggested + "\n")) << wrong;
  // The quoted texts are in UTF-8, as the code pages read them.
  EXPECT_TRUE(contains(wrong, CodePage().toUtf8(encoded(codePage_, store.name)))) << wrong;
  // The environment gives the code page when no option does.
  const std::string fromEnvironment = testing::runProgram([&] {
    std::vector<std::string> words = {"env", "TESSELINK_CODE_PAGE=" + codePageWord()};
    for (const std::string& word : testing::builtProgramWords(TESSELINK_BINARY)) words.push_back(word);
    words.insert(words.end(), {"-C", directory_.path().string(), "check"});
    return words;
  }());
  EXPECT_FALSE(contains(fromEnvironment, "other-code-page")) << fromEnvironment;
}

TEST_P(CodePageStore, TheScreenShowsTheNamesFindFindsThemAndTheDrawingIsAsIn437) {
  const CountryStore& store = GetParam();
  const std::string viewer = testing::builtProgramCommand(TESSELINK_BINARY);
  std::vector<std::string> framed;
  for (const std::string& option : {std::string(), " --code-page " + codePageWord()}) {
    TmuxSession tmux(directory_.path().string(), viewer + option + "; echo EXIT=$?; sleep 600");
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    1001")) << tmux.screen();
    const std::string first = tmux.screen();
    framed.push_back(first.substr(0, first.find('\n')));
    if (option.empty()) {
      tmux.sendKeys("Escape");
      EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
      continue;
    }
    EXPECT_TRUE(contains(first, store.item)) << first;
    // Find, typed in the other letter case, goes to the second invoice.
    tmux.sendKeys("F3");
    ASSERT_TRUE(tmux.waitForText("Find:")) << tmux.screen();
    tmux.tmux({"send-keys", "-t", "e2e", "-l", store.typedName});
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    1002")) << tmux.screen();
    const std::string second = tmux.screen();
    for (const std::string& text : {store.name, store.address, store.city}) {
      EXPECT_TRUE(contains(second, text)) << text << " in\n" << second;
    }
    // The item window's half blocks are the program's own.
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitForText("SysOp's Note:")) << tmux.screen();
    const std::string item = tmux.screen();
    EXPECT_TRUE(contains(item, "▐") && contains(item, "▌") && contains(item, "▀")) << item;
    tmux.sendKeys("Escape");
    tmux.sendKeys("Escape");
    EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
  }
  EXPECT_EQ(framed[0], framed[1]);
  EXPECT_TRUE(contains(framed[1], "╔═")) << framed[1];
}

INSTANTIATE_TEST_SUITE_P(Countries, CodePageStore, ::testing::ValuesIn(kStores),
                         [](const ::testing::TestParamInfo<CountryStore>& info) {
                           return "CodePage" + std::to_string(info.param.codePage);
                         });

TEST(CodePageOption, AnUnknownCodePageIsAUsageErrorOfEveryCommand) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--code-page", "9999"}, std::vector<std::string>{"export", "--code-page", "932"},
        std::vector<std::string>{"check", "--code-page", "latin1"}}) {
    std::vector<std::string> words = testing::builtProgramWords(TESSELINK_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    int status = 0;
    testing::runProgram(words, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args.back();
  }
}

}  // namespace
}  // namespace tesselink
