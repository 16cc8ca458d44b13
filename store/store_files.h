// The files of a store as one listing of its directory finds them: the
// sales file, the settings and every category file, each under the entry
// that is read for it. Every reader of a store takes its files from one
// such listing, so the check, the export, the find and the viewer agree on
// which files exist, and a pass costs one listing however many of its
// names are missing.
//
// A store file is known by its own name in upper case ("QZSALES.DAT",
// "CAT.007"). The entry read for it is the one of that very name when the
// directory holds it, of whatever kind; else, as DOS copies leave names,
// the first in byte order of the entries that spell it in another letter
// case (store/name_case.h); else the file is missing.
//
// Besides the names, the listing gives each present file's identity (the
// device and inode of what its entry resolves to, links followed), so that
// an output can be refused when it would land on a file the run reads, and
// tells which entries are symbolic links that resolve outside the store's
// directory.
#ifndef TESSELINK_STORE_STORE_FILES_H_
#define TESSELINK_STORE_STORE_FILES_H_

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_identity.h"

namespace tesselink {

// One file of the store as the listing found it.
struct StoreFile {
  std::string name;   // the store's own name, "CAT.007"
  std::string entry;  // the directory entry read for it: "CAT.007" or "cat.007"
  std::string path;   // the entry behind the store's directory ("cat.007" in ".", "/s/cat.007")
  // The other entries that spell the name, in byte order; never read.
  std::vector<std::string> otherSpellings;
  // For an entry that is a symbolic link: the absolute path it resolves to,
  // and whether that lies outside the store's directory. Empty, and false,
  // for a link that resolves to nothing.
  bool link = false;
  std::string linkTarget;
  bool linkLeavesStore = false;
};

class StoreFiles {
 public:
  // Lists `directory` ("." for the current one) once, taking as the
  // store's files every category file name and each of `fileNames` (the
  // store's other files, in upper case: the sales file and the settings).
  // A directory that cannot be listed gives listed() false, and then every
  // name counts as present under its own name, so that each open finds out
  // for itself.
  static StoreFiles list(std::string directory, std::initializer_list<std::string_view> fileNames);
  // The same without listing: as for a directory that cannot be listed,
  // every name counts as present under its own name behind `directory`,
  // and each open finds out for itself (FileStream::openExisting looks for
  // another letter case only when nothing has the name). For a reader of
  // one file, to which a listing of all would add only its cost.
  static StoreFiles unlisted(std::string directory);

  bool listed() const { return listed_; }
  const std::string& directory() const { return directory_; }

  // The store file `name` (its own name), or null when it is missing.
  const StoreFile* find(std::string_view name) const;

  // The path to open for the store file `name`: its entry behind the
  // directory, or nothing when it is missing. The own name when the
  // directory could not be listed.
  std::optional<std::string> path(std::string_view name) const;
  // The same for category `number`.
  std::optional<std::string> categoryPath(std::uint16_t number) const;
  // Whether category `number` has a file (always, when not listed).
  bool hasCategory(std::uint16_t number) const;

  // The numbers of the category files present, in order.
  const std::vector<std::uint16_t>& categoryNumbers() const { return categoryNumbers_; }

  // Every store file present, in byte order of their own names.
  const std::vector<StoreFile>& files() const { return files_; }

  // Every file an output must never be: of each present store file, its
  // entry and each of its other spellings, each as identitiesOf gives it
  // (the entry itself and, for a symbolic link, what it resolves to), named
  // as the directory spells it. Asks the file system afresh at each call.
  std::vector<FileIdentity> identities() const;

 private:
  std::string directory_;
  bool listed_ = false;
  std::vector<StoreFile> files_;
  std::vector<std::uint16_t> categoryNumbers_;
  // categoryFiles_[number] is 1 + the place of its file in files_, 0 when
  // missing; empty when the directory has no category file.
  std::vector<std::uint32_t> categoryFiles_;
};

// `name` behind `directory`: the name alone for ".", else joined with '/'.
std::string storePath(const std::string& directory, std::string_view name);

}  // namespace tesselink

#endif  // TESSELINK_STORE_STORE_FILES_H_
