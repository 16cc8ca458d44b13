/*
 * Finds a store file whose name on disk differs only in letter case, and lists the names for which
 * several such spellings compete. Both searches scan a directory through forEachEntry and fold
 * ASCII letters with upperCase, so they agree on which spellings belong together and which one is
 * read.
 */
#include "store/name_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace tesselink {

namespace {

// Written out by range rather than with toupper, whose answer depends on the locale.
char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Calls `visit` with the name of every entry of `directory` but "." and "..".
// False when the directory cannot be read.
template <typename Visit>
bool forEachEntry(const char* directory, const Visit& visit) {
  DIR* stream = ::opendir(directory);
  if (stream == nullptr) return false;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
  ::closedir(stream);
  return true;
}

}  // namespace

bool sameNameButCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperCase(x) == upperCase(y); });
}

std::string upperCaseName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = upperCase(c);
  return upper;
}

std::optional<std::string> findStoreFile(const char* name) {
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as present and stops the search.
  if (::lstat(name, &info) == 0) return std::string(name);
  if (errno != ENOENT) return std::nullopt;
  const std::string_view path = name;
  const std::size_t slash = path.rfind('/');
  // The slash stays in the directory part, so "/QZ.CNF" searches "/" and not an empty name.
  const std::string directory = slash == std::string_view::npos ? "." : std::string(path.substr(0, slash + 1));
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::optional<std::string> first;
  forEachEntry(directory.c_str(), [&](std::string_view entry) {
    // readdir promises no order, so the smallest match so far is kept.
    if (sameNameButCase(entry, last) && (!first || entry < *first)) first = std::string(entry);
  });
  if (!first) return std::nullopt;
  return std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) + *first;
}

std::vector<CaseChoice> caseChoices(const std::function<bool(std::string_view)>& isStoreFileName) {
  // Each store name met, with the entries that spell it; a map keeps both
  // in byte order.
  std::map<std::string, std::vector<std::string>> spellings;
  forEachEntry(".", [&](std::string_view entry) {
    std::string upper = upperCaseName(entry);
    if (isStoreFileName(upper)) spellings[std::move(upper)].emplace_back(entry);
  });
  std::vector<CaseChoice> choices;
  for (auto& [name, found] : spellings) {
    // A single spelling leaves nothing to choose, and the store's own name, when present, wins
    // outright.
    if (found.size() < 2 || std::find(found.begin(), found.end(), name) != found.end()) continue;
    std::sort(found.begin(), found.end());
    choices.push_back({name, std::move(found)});
  }
  return choices;
}

}  // namespace tesselink
