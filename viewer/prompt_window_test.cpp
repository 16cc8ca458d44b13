// The prompt windows' field: how each key edits it, from the last text
// shown selected to a text edited in place.
#include "viewer/prompt_window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tesselink {
namespace {

// Typed text as the key decoder gives it: each byte its own key.
std::vector<KeyCode> typed(std::string_view text) {
  std::vector<KeyCode> keys;
  // Going through an unsigned byte keeps characters above 0x7F from turning into negative values,
  // and so into different key codes, where char is signed.
  for (const char byte : text) keys.push_back(static_cast<KeyCode>(static_cast<std::uint8_t>(byte)));
  return keys;
}

// One row of the table below: the keys are applied in order to a field opened with `initial`, and
// the last members give the state expected after the final key. An empty key list checks the
// opening state itself.
struct EditCase {
  const char* what;
  std::string initial;  // shown selected
  std::vector<KeyCode> keys;
  std::string text;
  std::size_t cursor;
  bool selected;
  // It stands last with a default, so that only the invoice rows have to name their kind of field.
  FieldCharacters characters = FieldCharacters::kAnyText;
};

// The invoice rows are the least obvious. For "12" with Home, '#', '#', End, '#', the first '#'
// goes in at 0 and gives "#12"; the second, at cursor 1, and the third, at 3, are refused because
// the text already has one. For "#12" with Home, '5', Right, '5', the first '5' is refused before
// the '#', and the second lands behind it as "#512" with the cursor at 2.
TEST(PromptField, KeysEditTheLastTextOrReplaceIt) {
  const std::vector<KeyCode> ana = typed("ana");
  // clang-format off
  const EditCase cases[] = {
      {"the last text starts selected, the cursor behind it", "berg", {}, "berg", 4, true},
      {"a character replaces the selected text", "berg", typed("ana"), "ana", 3, false},
      {"Right keeps it for editing", "berg", {kKeyRight, 'x'}, "bergx", 5, false},
      {"End keeps it for editing", "berg", {kKeyEnd, 's'}, "bergs", 5, false},
      {"Home keeps it, the cursor at the start", "berg", {kKeyHome, 'x'}, "xberg", 1, false},
      {"Left keeps it, the cursor one back", "berg", {kKeyLeft, 'x'}, "berxg", 4, false},
      {"Backspace takes the selected text away", "berg", {kKeyBackspace}, "", 0, false},
      {"Delete takes the selected text away", "berg", {kKeyDelete}, "", 0, false},
      {"Ctrl-U clears it", "berg", {kKeyCtrlU}, "", 0, false},
      {"Backspace takes the character before the cursor", "berg", {kKeyEnd, kKeyLeft, kKeyBackspace}, "beg", 2, false},
      {"Delete takes the character under the cursor", "berg", {kKeyHome, kKeyDelete}, "erg", 0, false},
      {"Delete at the end does nothing", "berg", {kKeyEnd, kKeyDelete}, "berg", 4, false},
      {"Backspace at the start does nothing", "berg", {kKeyHome, kKeyBackspace}, "berg", 0, false},
      {"Left stops at the start, Right at the end", "ab", {kKeyHome, kKeyLeft, kKeyRight, kKeyRight, kKeyRight}, "ab", 2, false},
      {"Ctrl-U clears an edited text too", "berg", {kKeyEnd, 'x', kKeyCtrlU, 'y'}, "y", 1, false},
      {"an empty field takes characters at once", "", ana, "ana", 3, false},
      {"other keys change nothing", "berg", {kKeyUp, kKeyF1, kKeyPgDn}, "berg", 4, true},
      {"a text at its longest takes no more", "abcdefgh", {kKeyEnd, 'x', kKeyHome, 'y'}, "abcdefgh", 0, false},
      {"a replacement starts a text anew", "abcdefgh", {'x'}, "x", 1, false},
      {"an invoice field takes digits", "12", {kKeyEnd, '3', 'a'}, "123", 3, false,
       FieldCharacters::kInvoiceChoice},
      {"a '#' goes only first", "12", {kKeyHome, '#', '#', kKeyEnd, '#'}, "#12", 3, false,
       FieldCharacters::kInvoiceChoice},
      {"no digit before the '#'", "#12", {kKeyHome, '5', kKeyRight, '5'}, "#512", 2, false,
       FieldCharacters::kInvoiceChoice},
      {"a key the field refuses leaves the selection", "#12", {'a'}, "#12", 3, true,
       FieldCharacters::kInvoiceChoice},
      {"a '#' replaces a selected number", "12", {'#', '4'}, "#4", 2, false, FieldCharacters::kInvoiceChoice},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    // The rows share the expectations below, so the trace is what names the row that failed.
    SCOPED_TRACE(c.what);
    // The limit of 8 is exactly the length of "abcdefgh", so the rows using that text start with a
    // full field.
    FieldState field = selectedField(c.initial, 8);
    for (const KeyCode key : c.keys) editField(field, key, 8, c.characters);
    EXPECT_EQ(field.text, c.text);
    EXPECT_EQ(field.cursor, c.cursor);
    // This tells a refused key from a cursor key: both may leave the text alone, but only the
    // refused one keeps the selection.
    EXPECT_EQ(field.selected, c.selected);
  }
}

TEST(PromptField, TheLastTextIsCutToTheField) {
  // Ten characters against a limit of 4: the cursor must follow the cut text, since a cursor of 10
  // would lie outside it.
  const FieldState field = selectedField("abcdefghij", 4);
  EXPECT_EQ(field.text, "abcd");
  EXPECT_EQ(field.cursor, 4u);
  EXPECT_TRUE(field.selected);
  EXPECT_FALSE(selectedField("", 4).selected) << "nothing to select";
}

}  // namespace
}  // namespace tesselink
