#pragma once

#include <string>
#include <utility>

// The result of a fallible call: ok, cancelled by the user, or an error with a
// message that can be shown to the user as it stands. Errors are values in this
// program; nothing below the windows throws across a thread or shows a dialog.
class [[nodiscard]] Status {
 public:
  enum class Code { kOk, kCancelled, kError };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Cancelled() { return Status(Code::kCancelled, "Cancelled"); }
  static Status Error(std::string message) { return Status(Code::kError, std::move(message)); }

  bool ok() const { return m_code == Code::kOk; }
  bool cancelled() const { return m_code == Code::kCancelled; }
  bool failed() const { return m_code == Code::kError; }
  Code code() const { return m_code; }
  const std::string& message() const { return m_message; }

  // The first error wins: a later failure is usually a consequence of the first.
  void KeepFirst(const Status& other);

 private:
  Status(Code code, std::string message) : m_code(code), m_message(std::move(message)) {}

  Code m_code = Code::kOk;
  std::string m_message;
};

#define FW_RETURN_IF_ERROR(expr)             \
  do {                                       \
    Status fw_status_ = (expr);              \
    if (!fw_status_.ok()) return fw_status_; \
  } while (false)
