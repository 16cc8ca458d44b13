// How a store file stood when it was to be read, for the reports that name
// a store's damage (the check, the export's report). A file that fails to
// open counts as missing for every read of the store; these reports say
// why it failed.
#ifndef TESSELINK_STORE_FILE_STATE_H_
#define TESSELINK_STORE_FILE_STATE_H_

#include <cstdint>

namespace tesselink {

enum class StoreFileState : std::uint8_t {
  kRead,        // it opened and was read, whole or cut short
  kMissing,     // there is no file of that name
  kNotRegular,  // a FIFO, a device, a socket or a directory has the name
  kUnreadable,  // a regular file that could not be opened
};

// Why the store file `name` did not open: kMissing when nothing has the
// name, kNotRegular when something other than a regular file has it,
// kUnreadable otherwise. Only the name is looked up (stat); nothing is
// opened, so nothing can wait.
StoreFileState unopenedFileState(const char* name);

}  // namespace tesselink

#endif  // TESSELINK_STORE_FILE_STATE_H_
