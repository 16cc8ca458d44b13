// Whether the store's texts look as though they were written in another
// code page than the one they are read in, for the check's finding
// other-code-page.
//
// A text that holds only ASCII reads alike in every DOS code page and says
// nothing. Every other text is read in each code page and given a cost, the
// sum of what makes it look unlike a name, an address or an item's name:
//   - an upper byte that is no letter (a line, a block, a mathematical or
//     currency sign, a byte the code page leaves undefined): 4 each;
//   - a word (a run of letters) that mixes scripts, Latin with Cyrillic or
//     Greek: 4 each;
//   - two accented Latin letters side by side, rare in every Latin-script
//     language but what a Cyrillic or Greek word gives in a Latin code page
//     ("Иванов" of 866 is "êóáíîó" in 437): 1 each pair.
// A text is rescued by a code page whose cost for it is lower than the cost
// in the code page it is read in. The finding names the code page that
// rescues the most texts, when it rescues more than it spoils and at least
// half of the texts that hold letters outside ASCII.
//
// What it cannot tell: code pages that give the store's bytes the same
// letters. 850 and 858 differ only in 0xD5 (ı or €); 437 and 850 agree on
// most small accented letters (0x81-0x8D, 0x93-0x97, 0xA0-0xA5), so names
// that hold only those read alike in both and nothing is said; 865 differs
// from 437 in three bytes. Among code pages of equal merit the one met
// first in kGuessedCodePages is named.
#ifndef TESSELINK_CHECK_CODE_PAGE_GUESS_H_
#define TESSELINK_CHECK_CODE_PAGE_GUESS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"

namespace tesselink {

// The code pages tried, the most common first.
inline constexpr int kGuessedCodePages[] = {850, 852, 866, 865, 857, 860, 863, 861,
                                            437, 858, 737, 775, 855, 862, 864, 869};

// The cost of `text` read in `codePage`, as above: 0 for a text that reads
// as letters throughout.
int codePageCost(const CodePage& codePage, std::string_view text);

// The texts of a store, gathered for the guess: at most kMaxTexts of those
// that hold a byte of 0x80 or above, the first ones met.
class CodePageSample {
 public:
  static constexpr std::size_t kMaxTexts = 2000;

  // Keeps a copy of `text` when it holds an upper byte and there is room.
  void add(std::string_view text);

  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

struct CodePageGuess {
  int codePage = 0;         // the code page that reads the texts best
  std::size_t rescued = 0;  // the texts it reads better than the chosen one
  std::size_t texts = 0;    // the texts that hold letters outside ASCII
  std::string example;      // one rescued text, in UTF-8 of `codePage`
  std::string misread;      // the same text in UTF-8 of the chosen code page
};

// The code page to suggest for the sample read in `chosen`, if one reads it
// better as above; nothing when every text is ASCII or none is better. The
// code pages are loaded through iconv; one that cannot be is not tried.
std::optional<CodePageGuess> guessCodePage(const CodePageSample& sample, const CodePage& chosen);

}  // namespace tesselink

#endif  // TESSELINK_CHECK_CODE_PAGE_GUESS_H_
