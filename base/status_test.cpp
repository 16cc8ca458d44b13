/*
 * Checks what Status and Result<T> report on success and on failure: the ok state, the kind, the
 * message, the errno and the text joined from them. The Result tests build on Status, since a
 * Result without a value answers through the status it holds.
 */
#include "base/status.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tesselink {
namespace {

TEST(Status, OkCarriesNothing) {
  const Status status;
  EXPECT_TRUE(status.isOk());
  EXPECT_TRUE(static_cast<bool>(status));
  EXPECT_EQ(status.message(), "");
  EXPECT_EQ(status.errorNumber(), 0);
  EXPECT_EQ(status.text(), "");
}

TEST(Status, FailureNamesWhatFailedAndWhy) {
  const Status plain = Status::failure("QZ.CNF is not a regular file");
  EXPECT_FALSE(plain.isOk());
  // Without an errno the text is the message alone, with no colon or reason after it.
  EXPECT_EQ(plain.text(), "QZ.CNF is not a regular file");

  const Status withErrno = Status::failure("QZSALES.DAT cannot be read", EACCES);
  EXPECT_FALSE(withErrno);
  EXPECT_EQ(withErrno.errorNumber(), EACCES);
  EXPECT_EQ(withErrno.message(), "QZSALES.DAT cannot be read");
  // The reason is taken from strerror() here because its wording depends on the C library and
  // locale.
  EXPECT_EQ(withErrno.text(), std::string("QZSALES.DAT cannot be read: ") + std::strerror(EACCES));
}

TEST(Status, FailureCarriesItsKind) {
  EXPECT_EQ(Status().code(), StatusCode::kOk);
  // An errno alone doesn't choose the kind: ENOSPC still gives the general kFailed.
  EXPECT_EQ(Status::failure("x.db cannot be made", ENOSPC).code(), StatusCode::kFailed);

  const Status exists = Status::failure(StatusCode::kExists, "x.db exists", EEXIST);
  EXPECT_FALSE(exists.isOk());
  EXPECT_EQ(exists.code(), StatusCode::kExists);
  EXPECT_EQ(exists.errorNumber(), EEXIST);
  EXPECT_EQ(exists.message(), "x.db exists");

  // A failure asked for with the ok kind is still a failure.
  const Status odd = Status::failure(StatusCode::kOk, "no kind");
  EXPECT_FALSE(odd.isOk());
  EXPECT_EQ(odd.code(), StatusCode::kFailed);
}

TEST(Result, HoldsAValueOrAFailure) {
  Result<std::unique_ptr<int>> made(std::make_unique<int>(7));
  ASSERT_TRUE(made.isOk());
  EXPECT_TRUE(made.status().isOk());
  EXPECT_EQ(**made, 7);
  // A unique_ptr can't be copied, so value() has to hand it over from a Result given up with
  // std::move.
  const std::unique_ptr<int> taken = std::move(made).value();
  EXPECT_EQ(*taken, 7);

  const Result<int> failed(Status::failure("x.db exists", EEXIST));
  EXPECT_FALSE(failed.isOk());
  EXPECT_EQ(failed.status().errorNumber(), EEXIST);
}

TEST(Result, EqualsAValueOnlyWhenItHoldsThatValue) {
  const Result<int> seven(7);
  EXPECT_TRUE(seven == 7);
  EXPECT_FALSE(seven == 8);
  EXPECT_TRUE(seven != 8);
  const Result<int> failed(Status::failure("no screen"));
  // Zero is what an empty int would hold, so this catches a comparison that skips the check for a
  // value.
  EXPECT_FALSE(failed == 0);
  EXPECT_TRUE(failed != 0);
}

TEST(Result, AnOkStatusWithoutAValueIsStillAFailure) {
  // A caller that passes an ok Status where a failure was meant must not
  // be able to read a value that was never made.
  const Result<int> result{Status::ok()};
  EXPECT_FALSE(result.isOk());
  EXPECT_FALSE(result.status().isOk());
}

}  // namespace
}  // namespace tesselink
