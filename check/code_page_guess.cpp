/*
 * Scores how implausible a text looks when read in a given code page, then compares code pages by
 * those scores. Texts are gathered first; the guess costs each one once in the chosen code page,
 * then again in each candidate that loads. Only the comparison of the two costs per text counts,
 * not how far apart they are.
 */
#include "check/code_page_guess.h"

#include <algorithm>

namespace tesselink {
namespace {

enum class Script { kNone, kLatin, kGreek, kCyrillic, kOther };

// The script of a letter, by its Unicode block.
Script scriptOf(char32_t letter) {
  if (letter < 0x250 || (letter >= 0x1E00 && letter <= 0x1EFF)) return Script::kLatin;
  if (letter >= 0x370 && letter <= 0x3FF) return Script::kGreek;
  if (letter >= 0x400 && letter <= 0x52F) return Script::kCyrillic;
  return Script::kOther;
}

bool holdsUpperByte(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and never
  // pass the test.
  return std::any_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

}  // namespace

int codePageCost(const CodePage& codePage, std::string_view text) {
  int cost = 0;
  Script wordScript = Script::kNone;
  bool mixed = false;
  bool lastAccentedLatin = false;
  const auto endWord = [&] {
    // Charged once per word, however often the script changes within it.
    if (mixed) cost += 4;
    wordScript = Script::kNone;
    mixed = false;
    lastAccentedLatin = false;
  };
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    const char32_t glyph = codePage.glyph(code);
    // Setting bit 0x20 folds ASCII capitals onto small letters, so one range test serves both.
    const bool letter = code < 0x80 ? ((code | 0x20) >= 'a' && (code | 0x20) <= 'z') : isUnicodeLetter(glyph);
    if (!letter) {
      if (code >= 0x80) cost += 4;
      endWord();
      continue;
    }
    const Script script = scriptOf(glyph);
    if (wordScript == Script::kNone) wordScript = script;
    if (script != wordScript) mixed = true;
    const bool accentedLatin = code >= 0x80 && script == Script::kLatin;
    // A run of three accented letters holds two pairs and costs 2.
    if (accentedLatin && lastAccentedLatin) ++cost;
    lastAccentedLatin = accentedLatin;
  }
  // A word that runs to the end of the text has no separator after it to charge its mixing.
  endWord();
  return cost;
}

void CodePageSample::add(std::string_view text) {
  if (texts_.size() < kMaxTexts && holdsUpperByte(text)) texts_.emplace_back(text);
}

std::optional<CodePageGuess> guessCodePage(const CodePageSample& sample, const CodePage& chosen) {
  const std::vector<std::string>& texts = sample.texts();
  if (texts.empty()) return std::nullopt;
  std::vector<int> chosenCosts;
  chosenCosts.reserve(texts.size());
  for (const std::string& text : texts) chosenCosts.push_back(codePageCost(chosen, text));
  std::optional<CodePageGuess> best;
  std::ptrdiff_t bestMerit = 0;
  for (const int number : kGuessedCodePages) {
    if (number == chosen.number()) continue;
    const Result<CodePage> candidate = CodePage::load(number);
    if (!candidate) continue;
    std::size_t rescued = 0;
    std::size_t spoiled = 0;
    std::size_t example = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const int cost = codePageCost(*candidate, texts[i]);
      if (cost < chosenCosts[i]) {
        if (rescued++ == 0) example = i;
      } else if (cost > chosenCosts[i]) {
        ++spoiled;
      }
    }
    const auto merit = static_cast<std::ptrdiff_t>(rescued) - static_cast<std::ptrdiff_t>(spoiled);
    // Starting from a merit of 0, this demands more rescued than spoiled, so `example` is always a
    // rescued text; of 10 texts, 5 rescued suffice and 4 do not.
    if (merit <= bestMerit || 2 * rescued < texts.size()) continue;
    bestMerit = merit;
    best =
        CodePageGuess{number, rescued, texts.size(), candidate->toUtf8(texts[example]), chosen.toUtf8(texts[example])};
  }
  return best;
}

}  // namespace tesselink
