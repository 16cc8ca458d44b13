/*
 * Reads a store's directory in one pass, groups the entries by their upper-case names, and settles
 * which entry each name is read under. The listing fills files_ in byte order of names, then
 * derives the category table and the sorted numbers from it. Lookups then answer from these
 * members alone: names by binary search, categories by index. A store that was not listed has them
 * empty, so path, categoryPath and hasCategory test listed_ first and treat the name as present.
 */
#include "store/store_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "base/file_identity.h"
#include "store/category.h"
#include "store/name_case.h"

namespace tesselink {

namespace {

// The absolute path `path` resolves to, links followed; nothing when it
// resolves to nothing.
std::optional<std::string> resolvedPath(const std::string& path) {
  // With a null buffer realpath allocates the result by malloc, hence the deleter is free.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// Whether `target` lies outside the directory `root` (both absolute,
// resolved).
bool liesOutside(const std::string& target, const std::string& root) {
  // The test below would look for a second '/' after the root's own and put "/etc" outside "/".
  if (root == "/") return false;
  // The '/' right after the prefix keeps "/store2/x" from passing as inside "/store".
  return !(target.size() > root.size() && target.compare(0, root.size(), root) == 0 && target[root.size()] == '/');
}

// REQUIRES: four characters and then digits alone, as in "CAT.007", which gives 7.
std::uint16_t categoryNumber(std::string_view name) {
  unsigned number = 0;
  for (const char c : name.substr(4)) number = number * 10 + static_cast<unsigned>(c - '0');
  return static_cast<std::uint16_t>(number);
}

}  // namespace

std::string storePath(const std::string& directory, std::string_view name) {
  if (directory == ".") return std::string(name);
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

StoreFiles StoreFiles::unlisted(std::string directory) {
  StoreFiles store;
  store.directory_ = std::move(directory);
  return store;
}

StoreFiles StoreFiles::list(std::string directory, std::initializer_list<std::string_view> fileNames) {
  StoreFiles store;
  store.directory_ = std::move(directory);
  DIR* stream = ::opendir(store.directory_.c_str());
  if (stream == nullptr) return store;
  // From here on a name not found is missing, even in an empty directory.
  store.listed_ = true;
  // Each store name met, with the entries that spell it and whether each
  // may be a link (the kind the listing gives, unknown counting as may).
  struct Spelling {
    std::string entry;
    bool mayBeLink;
  };
  // The map's order becomes the order of files_, which the binary search in find needs.
  std::map<std::string, std::vector<Spelling>> spellings;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name.size() > 12) continue;  // no store name is longer than 8.3
    std::string upper = upperCaseName(name);
    if (!isCategoryFileName(upper) && std::find(fileNames.begin(), fileNames.end(), upper) == fileNames.end()) {
      continue;
    }
    // The name is copied because the next readdir may overwrite the entry it points into.
    spellings[std::move(upper)].push_back({std::string(name), entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN});
  }
  ::closedir(stream);

  std::optional<std::string> root;  // the store's directory resolved, once a link needs it
  for (auto& spelt : spellings) {
    const std::string& name = spelt.first;
    std::vector<Spelling>& found = spelt.second;
    // readdir promises no order. Upper case sorts before lower, so "QzSales.dat" comes ahead of
    // "qzsales.dat".
    std::sort(found.begin(), found.end(), [](const Spelling& a, const Spelling& b) { return a.entry < b.entry; });
    const auto own = std::find_if(found.begin(), found.end(), [&](const Spelling& s) { return s.entry == name; });
    const Spelling read = own != found.end() ? *own : found.front();
    StoreFile file;
    file.name = name;
    file.entry = read.entry;
    file.path = storePath(store.directory_, read.entry);
    for (const Spelling& other : found) {
      if (other.entry != read.entry) file.otherSpellings.push_back(other.entry);
    }
    struct stat info {};
    // lstat looks at the link itself where stat would follow it; entries known to be no link are
    // spared the call.
    if (read.mayBeLink && ::lstat(file.path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      file.link = true;
      if (std::optional<std::string> target = resolvedPath(file.path)) {
        if (!root) root = resolvedPath(store.directory_).value_or("/");
        // Must come before the next line, which moves the target away.
        file.linkLeavesStore = liesOutside(*target, *root);
        file.linkTarget = std::move(*target);
      }
    }
    store.files_.push_back(std::move(file));
  }
  for (std::size_t i = 0; i < store.files_.size(); ++i) {
    if (!isCategoryFileName(store.files_[i].name)) continue;
    const std::uint16_t number = categoryNumber(store.files_[i].name);
    // One slot for each 16-bit number, so a lookup needs no range check once the table exists.
    if (store.categoryFiles_.empty()) store.categoryFiles_.resize(std::size_t{UINT16_MAX} + 1);
    store.categoryFiles_[number] = static_cast<std::uint32_t>(i + 1);
    store.categoryNumbers_.push_back(number);
  }
  // Byte order of names is not order of numbers: "CAT.1000" sorts before "CAT.200".
  std::sort(store.categoryNumbers_.begin(), store.categoryNumbers_.end());
  return store;
}

const StoreFile* StoreFiles::find(std::string_view name) const {
  const auto found =
      std::lower_bound(files_.begin(), files_.end(), name,
                       [](const StoreFile& file, std::string_view wanted) { return file.name < wanted; });
  // lower_bound stops at the first name not less than the wanted one, which may be another name.
  // The pointer leads into files_ and lasts no longer than it.
  return found != files_.end() && found->name == name ? &*found : nullptr;
}

std::optional<std::string> StoreFiles::path(std::string_view name) const {
  if (!listed_) return storePath(directory_, name);
  const StoreFile* file = find(name);
  if (file == nullptr) return std::nullopt;
  return file->path;
}

bool StoreFiles::hasCategory(std::uint16_t number) const {
  return !listed_ || (!categoryFiles_.empty() && categoryFiles_[number] != 0);
}

std::optional<std::string> StoreFiles::categoryPath(std::uint16_t number) const {
  if (!listed_) return storePath(directory_, categoryFileName(number));
  if (!hasCategory(number)) return std::nullopt;
  // hasCategory has ruled out 0, so the subtraction cannot wrap.
  return files_[categoryFiles_[number] - 1].path;
}

std::vector<FileIdentity> StoreFiles::identities() const {
  std::vector<FileIdentity> identities;
  const auto add = [&](const std::string& entry) {
    for (FileIdentity& identity : identitiesOf(AT_FDCWD, storePath(directory_, entry))) {
      // A link's target is given the link's entry name too, so a match names the store's file.
      identity.name = entry;
      identities.push_back(std::move(identity));
    }
  };
  for (const StoreFile& file : files_) {
    add(file.entry);
    for (const std::string& other : file.otherSpellings) add(other);
  }
  return identities;
}

}  // namespace tesselink
