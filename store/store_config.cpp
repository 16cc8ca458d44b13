/*
 * Moves the settings record between memory and its file as raw bytes, without conversion or
 * validation; the overloads without a file name pass on the default one.
 */
#include "store/store_config.h"

#include <type_traits>

#include "store/file_stream.h"

namespace tesselink {

// Copying file bytes over an object is defined only for trivially copyable types, so a std::string
// member would stop the build here.
static_assert(std::is_trivially_copyable_v<StoreConfig>, "StoreConfig is read and written as its bytes");

void readConfig(StoreConfig& config, StoreAccess access) { readConfig(config, kConfigFileName, access); }

void readConfig(StoreConfig& config, const char* fileName, StoreAccess access) {
  FileStream stream;
  // A failed open leaves the stream failed, so the read transfers nothing.
  stream.openExisting(fileName, access);
  stream.read(&config, sizeof config);
  stream.close();
}

void writeConfig(const StoreConfig& config) { writeConfig(config, kConfigFileName); }

void writeConfig(const StoreConfig& config, const char* fileName) {
  FileStream stream;
  stream.openOrCreate(fileName);
  stream.seek(0);
  stream.write(&config, sizeof config);
  stream.close();
}

}  // namespace tesselink
