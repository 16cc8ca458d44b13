// The one way the library's modules report a failure: a Status that is
// either ok or carries what went wrong, and a Result<T> that is either a
// value or such a failure. Every module's public function that can fail
// returns one of the two; the command files in app/ turn a failure into
// the message the operator reads and the exit status.
//
// A failure carries two things: the sentence that names what failed, in
// the operator's words ("QZSALES.DAT cannot be read"), and the errno that
// caused it, or 0 when no system call did. The message never ends in a
// newline or a full stop, so that callers may wrap it ("tesselink: " + it)
// or add the system's reason (text()) as they see fit.
//
// A failure may also carry a kind (StatusCode), for the few callers that
// must tell failures apart to choose their message or exit status: "the
// file exists" asks the operator for --force where "cannot create" does
// not. A failure of no particular kind is kFailed.
//
// The rule for callers: a module returns the failure and writes nothing;
// it names what failed in the message, leaves the errno to text(), and
// sets a kind only where some caller acts on it. The command files in app/
// (and the tools) decide the words around it and the exit status; a module
// that hands a failure on to its own caller passes it through unchanged or
// wraps its message, keeping the errno and the kind. A module that is
// handed a stream for its messages (the export's ExportTarget::error) tells
// its failure there as it happens, in the order of its other lines, and
// returns it all the same: its caller then chooses only the exit status.
#ifndef TESSELINK_BASE_STATUS_H_
#define TESSELINK_BASE_STATUS_H_

#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace tesselink {

// The kinds of failure some caller tells apart.
enum class StatusCode : unsigned char {
  kOk,
  kFailed,     // no particular kind: the message says what failed
  kExists,     // what was to be made is there already and was kept
  kProtected,  // asked to write a file that must never be written
  kMissing,    // what was to be read is not there, or cannot be opened
};

class [[nodiscard]] Status {
 public:
  // Ok.
  Status() = default;

  static Status ok() { return Status(); }
  // A failure named by `message`, caused by `errorNumber` (an errno, or 0).
  static Status failure(std::string message, int errorNumber = 0) {
    return failure(StatusCode::kFailed, std::move(message), errorNumber);
  }
  // A failure of kind `code` (not kOk).
  static Status failure(StatusCode code, std::string message, int errorNumber = 0) {
    Status status;
    status.code_ = code == StatusCode::kOk ? StatusCode::kFailed : code;
    status.message_ = std::move(message);
    status.errorNumber_ = errorNumber;
    return status;
  }

  bool isOk() const { return code_ == StatusCode::kOk; }
  explicit operator bool() const { return isOk(); }

  // The failure's kind: kOk exactly when ok.
  StatusCode code() const { return code_; }
  // What failed: empty when ok.
  const std::string& message() const { return message_; }
  // The errno behind the failure: 0 when ok or when no system call failed.
  int errorNumber() const { return errorNumber_; }
  // The message followed by the system's reason when there is an errno:
  // "QZSALES.DAT cannot be read: Permission denied".
  std::string text() const {
    if (errorNumber_ == 0) return message_;
    return message_ + ": " + std::strerror(errorNumber_);
  }

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
  int errorNumber_ = 0;
};

// A value, or the failure that kept it from being made. REQUIRES: value()
// only when isOk(); status() is ok exactly when a value is held.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts to its Result
  Result(Status failure) : status_(std::move(failure)) {
    if (status_.isOk()) status_ = Status::failure("no value");
  }

  bool isOk() const { return value_.has_value(); }
  explicit operator bool() const { return isOk(); }

  const Status& status() const { return status_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

  // Whether a value is held and equals `value`; a failure equals no value.
  friend bool operator==(const Result& result, const T& value) { return result.isOk() && *result.value_ == value; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace tesselink

#endif  // TESSELINK_BASE_STATUS_H_
