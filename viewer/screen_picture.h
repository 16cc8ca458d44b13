// The 80x25 screen as readable text: what the operator sees, row by row in
// UTF-8, and the attribute of every cell as one letter. The README's picture
// of the invoice screen and the screen tests' expected screens are written
// in this form.
#ifndef TESSELINK_VIEWER_SCREEN_PICTURE_H_
#define TESSELINK_VIEWER_SCREEN_PICTURE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen_types.h"

namespace tesselink {

// The characters: 25 lines of 80 characters, each ended by '\n', every byte
// shown as its Unicode character: in code page 437, or in the store's code
// page for a cell that says so (Cell::inCodePage).
std::string screenCharacters(const ScreenBuffer& screen);

// The attributes: 25 lines of 80 letters, each ended by '\n', one letter per
// attribute the viewer uses (attributeLegend); '?' for any other.
std::string screenAttributeLetters(const ScreenBuffer& screen);

// The letters and what they stand for, as "letter hex" pairs two blanks
// apart: ". 1F" is bright white on blue.
std::string attributeLegend();

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_SCREEN_PICTURE_H_
