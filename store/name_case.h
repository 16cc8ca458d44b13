// Store files under the names that copies from DOS media leave them. DOS
// keeps names in upper case and does not tell case apart, and a copy taken
// from its media often arrives in lower case (qzsales.dat, cat.000). A store
// file missing under its own name is therefore taken under the same name in
// another letter case, ASCII letters only: the name itself always wins, and
// of two or more other spellings the first in byte order is taken.
#ifndef TESSELINK_STORE_NAME_CASE_H_
#define TESSELINK_STORE_NAME_CASE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselink {

// Whether `a` and `b` are the same name but for the case of ASCII letters.
bool sameNameButCase(std::string_view a, std::string_view b);

// `name` with its ASCII letters in upper case.
std::string upperCaseName(std::string_view name);

// The name to open for `name`, whose last component is looked up in its
// directory (the current one when it names none): `name` itself when the
// directory holds an entry of that name of whatever kind (a dangling link
// or a FIFO too, which an open then refuses); else the first in byte order
// of the directory's entries whose names differ from it only in letter
// case, behind name's directory part; nothing when there is neither.
std::optional<std::string> findStoreFile(const char* name);

// A store file that findStoreFile takes in another letter case with others
// to choose from: the store's own name is missing from the directory, and
// two or more others spell it.
struct CaseChoice {
  std::string name;                    // the store's own name, "CAT.000"
  std::vector<std::string> spellings;  // those present, in byte order; the first is read
};

// The choices of the current directory, in byte order of their names. The
// store's own names are in upper case: an entry belongs to the store when
// `isStoreFileName` accepts its name in upper case. Reads the directory
// once; nothing when it cannot be read.
std::vector<CaseChoice> caseChoices(const std::function<bool(std::string_view)>& isStoreFileName);

}  // namespace tesselink

#endif  // TESSELINK_STORE_NAME_CASE_H_
