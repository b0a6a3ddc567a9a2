#pragma once
// The one failure type of the program and the factories that build its texts.
//
// Every factory writes one ERROR log line with the place "Exception" first, then builds a
// text laid out for a message box (a first line, "[Note]" with a detail, "[Place]" with the
// failing operation), at most 1,023 bytes. The caller throws the returned object:
//     throw System::makeException("Edit::Scene::load", "failed to load scene.");
// Catch sites catch `const std::exception&` and show or log `what()`.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/format.h"

namespace System {

class Exception : public std::runtime_error {
 public:
  // `code`: the HRESULT of the failed call the text reports, 0 when no call failed.
  explicit Exception(const std::string& text, int32_t code = 0)
      : std::runtime_error(text), code_(code) {}
  int32_t code() const { return code_; }

 private:
  int32_t code_;
};

// A file or folder that could not be made or written, told in plain words rather than by
// the failed call: a text of the program's own (a message key with "%s" where the path
// goes), the path, and why, which is `reason` (a message key) when given, otherwise the
// system's error that `code` keeps. what() holds the untranslated words, for the log; a box
// shows them translated (Dialog::pathFailureText), under the program's own caption.
class PathFailure : public Exception {
 public:
  // `text` and `reason` (none: the system's words for `code`) are copied.
  PathFailure(std::string text, std::string path, int32_t code, const char* reason = nullptr);
  const char* text() const { return text_.c_str(); }
  const std::string& path() const { return path_; }
  const char* reason() const { return reason_ ? reason_->c_str() : nullptr; }

 private:
  std::string text_;
  std::string path_;
  std::optional<std::string> reason_;
};

// The words of a file that could not be written: a target that cannot be made, written to
// its end or take its name.
inline constexpr const char* kFileNotWritten = "ファイルを書き込めませんでした。\n%s";

// Error codes. Failed calls carry a 32-bit HRESULT-style code; a POSIX errno is first
// turned into its Win32 number (ENOENT 2, EACCES 5, EEXIST 80, EINVAL 87, ENOSPC 112; other
// values are kept as they are, but for the few whose number a Win32 code of another meaning
// already has, such as EIO and EROFS, which become 10000 plus their number) and then into
// 0x8007xxxx.
inline constexpr int32_t kWin32ErrorWriteFault = 29;
inline constexpr int32_t kWin32ErrorReadFault = 30;
inline constexpr int32_t kWin32ErrorOutOfMemory = 14;
inline constexpr int32_t kWin32ErrorAlreadyExists = 183;
// The far end of a pipe went away, or what it sent cannot be a part of the exchange.
inline constexpr int32_t kWin32ErrorBrokenPipe = 109;

int32_t win32FromErrno(int error);
int32_t hresultFromWin32(int32_t code);
// The errno an HRESULT was made from by the two calls above; 0 for a code that came from no
// errno (one of the program's own Win32 codes, any other HRESULT).
int errnoFromHresult(int32_t hresult);
// The system's text for a code, without trailing white space; "unknown error" when none.
std::string systemMessage(int32_t hresult);
// Whether `failure` is a failed system call whose code was made from the errno `error`.
bool failedWithErrno(const std::exception& failure, int error);

// What a crash inside foreign code (a plug-in, a codec) left behind.
struct StructuredExceptionReport {
  const void* address = nullptr;
  uint32_t code = 0;
  std::string module = "unknown";
};

// Fills the report for a fault at `address` with `code` (a signal number here): the module
// whose loaded range holds the address, or "unknown".
void getExceptionModule(const void* address, uint32_t code, StructuredExceptionReport& report);

Exception makeHresultException(std::string_view call, std::string_view place, int32_t hresult);
// Reads errno: call it right after the failed call, before anything else can change it.
Exception makeLastErrorException(std::string_view call, std::string_view place);
Exception makeErrnoException(std::string_view call, std::string_view place, int error);
Exception makeWin32ErrorException(std::string_view place, int32_t code);
Exception makeException(std::string_view place, std::string_view message,
                        std::optional<std::string_view> note = std::nullopt);
// The note is formatted from `format` and its arguments. Free text (a file name) is always
// passed through "%s", never used as the format itself.
Exception makeFormattedException(std::string_view place, std::string_view message,
                                 const char* format, ...) VELUMO_PRINTF(3, 4);
Exception makeStructuredException(std::string_view call, std::string_view place,
                                  const StructuredExceptionReport& report);

// The error of a base operation that a derived class must supply and does not.
inline Exception makeNotImplementedException(std::string_view place) {
  return makeException(place, "not implement.");
}

}  // namespace System
