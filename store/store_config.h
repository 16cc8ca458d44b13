// StoreConfig: the store's settings, one 300-byte record kept in QZ.CNF in
// the current directory. The layout in memory is the layout in the file:
//
//   offset  size  field
//   0       2     categoryCount     unsigned 16-bit
//   2       2     currentCategory   unsigned 16-bit: the category loaded last
//   4       3     homeState         NUL-terminated text
//   7       150   cardNames         5 NUL-terminated texts of 30 bytes
//   157     1     paymentMethods    bit set, the invoice's payment-byte layout
//   158     50    reserved
//   208     10    taxRate           DecimalNumber: tax = subtotal x taxRate
//   218     82    reserved
//
// The reserved bytes are never interpreted; they travel with the record,
// which is always read and written whole.
#ifndef TESSELINK_STORE_STORE_CONFIG_H_
#define TESSELINK_STORE_STORE_CONFIG_H_

#include <cstddef>
#include <cstdint>

#include "number/decimal_number.h"
#include "store/file_stream.h"

namespace tesselink {

inline constexpr const char* kConfigFileName = "QZ.CNF";
inline constexpr int kCardNameCount = 5;
inline constexpr std::size_t kCardNameSize = 30;

#pragma pack(push, 1)
// Constructed, it holds 300 zero bytes except paymentMethods, which is 0x1D
// (check, money order, cash and credit card; COD off).
struct StoreConfig {
  std::uint16_t categoryCount = 0;
  std::uint16_t currentCategory = 0;
  char homeState[3] = {};
  char cardNames[kCardNameCount][kCardNameSize] = {};
  std::uint8_t paymentMethods = 0x1D;
  std::uint8_t reservedAfterPaymentMethods[50] = {};
  DecimalNumber taxRate;
  std::uint8_t reservedAfterTaxRate[82] = {};
};
#pragma pack(pop)
static_assert(sizeof(StoreConfig) == 300);
static_assert(offsetof(StoreConfig, categoryCount) == 0);
static_assert(offsetof(StoreConfig, currentCategory) == 2);
static_assert(offsetof(StoreConfig, homeState) == 4);
static_assert(offsetof(StoreConfig, cardNames) == 7);
static_assert(offsetof(StoreConfig, paymentMethods) == 157);
static_assert(offsetof(StoreConfig, reservedAfterPaymentMethods) == 158);
static_assert(offsetof(StoreConfig, taxRate) == 208);
static_assert(offsetof(StoreConfig, reservedAfterTaxRate) == 218);

// Reads QZ.CNF (or the file fileName) over config. The file is opened with
// FileStream::openExisting and `access`, for reading only; when that fails
// (missing, not a regular file, or with kWritableRequired one that cannot be
// opened for writing: read-only, locked) nothing is read. Otherwise up to
// 300 bytes from its start replace the first bytes of the record, so a short
// file leaves the fields behind it as they were and a long file gives only
// its first 300 bytes. Nothing is reported; the file is closed before the
// call returns.
void readConfig(StoreConfig& config, StoreAccess access = StoreAccess::kWritableRequired);
void readConfig(StoreConfig& config, const char* fileName, StoreAccess access = StoreAccess::kWritableRequired);

// Writes the 300 bytes of config at the start of QZ.CNF (or fileName),
// creating a missing file (mode 0666 less the umask) and never truncating an
// existing one: the bytes behind the first 300 stay as they were. Failures are
// neither detected nor reported; the file is closed before the call returns.
void writeConfig(const StoreConfig& config);
void writeConfig(const StoreConfig& config, const char* fileName);

}  // namespace tesselink

#endif  // TESSELINK_STORE_STORE_CONFIG_H_
