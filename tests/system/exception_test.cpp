/*
 * Pins down the text, code and log line of each kind of exception that the System factories build.
 * Most tests create an exception without throwing it and compare the whole of what(), either with
 * a literal or with the string that failedCallText composes. The errno tests walk kErrnoCases for
 * exact values, then run through the errno range to check that codes are distinct and convert
 * back. Logging is checked last, in a child process that collects the lines in memory and answers
 * with its exit status.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/exception.h"
#include "system/log.h"

namespace {

using System::makeErrnoException;

struct ErrorCase {
  int error;
  // The low 16 bits carry the Win32 code under the prefix 0x8007. An errno whose number is already
  // taken moves up by 10000: EIO is 5, but 5 is the code of EACCES, so EIO becomes 10005, which is
  // 0x2715. ELIBBAD (80), EUSERS (87) and EHOSTDOWN (112) move for the same reason, since EEXIST,
  // EINVAL and ENOSPC hold those codes.
  uint32_t hresult;
  const char* message;
};

// errno values, the codes they become and the texts shown for them. Values that share their
// number with a Win32 code of their own meaning (EIO is 5 like "access denied") must not be
// shown with that code's text.
const ErrorCase kErrnoCases[] = {
    {0, 0x00000000, "The operation completed successfully."},
    {ENOENT, 0x80070002, "No such file or directory"},
    {EACCES, 0x80070005, "Permission denied"},
    {EEXIST, 0x80070050, "File exists"},
    {EINVAL, 0x80070057, "The parameter is incorrect."},  // the code's own text
    {ENOSPC, 0x80070070, "No space left on device"},
    {EBADF, 0x80070009, "Bad file descriptor"},
    {ENOTDIR, 0x80070014, "Not a directory"},
    {EIO, 0x80072715, "Input/output error"},
    {EFAULT, 0x8007271E, "Bad address"},
    {ESPIPE, 0x8007272D, "Illegal seek"},
    {EROFS, 0x8007272E, "Read-only file system"},
    {ELIBBAD, 0x80072760, "Accessing a corrupted shared library"},
    {EUSERS, 0x80072767, "Too many users"},
    {EHOSTDOWN, 0x80072780, "Host is down"},
};

// Composes the expected text of a failed call independently of the factories, so a change to the
// layout there has to be repeated here. The place is given without its parentheses, which the
// format adds.
std::string failedCallText(const char* call, uint32_t hresult, const char* message,
                           const char* place) {
  // snprintf cuts at 1023 characters plus the terminator, the same limit that the exceptions have.
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%s() failed.\n\n[Note]\n%s\n(code 0x%08X)\n\n[Place]\n%s()",
                call, message, hresult, place);
  return buffer;
}

TEST(Exception, HresultFailureText) {
  const auto e = System::makeHresultException("eglCreateContext", "Media::Direct3DService::create",
                                              static_cast<int32_t>(0x80004005));
  EXPECT_STREQ(e.what(),
               "eglCreateContext() failed.\n\n[Note]\nUnspecified error\n(code 0x80004005)\n\n"
               "[Place]\nMedia::Direct3DService::create()");
  // A code without a known text still shows its number; only the note falls back to "unknown
  // error".
  const auto unknown = System::makeHresultException("call", "A::b", static_cast<int32_t>(0x80001234));
  EXPECT_STREQ(unknown.what(),
               "call() failed.\n\n[Note]\nunknown error\n(code 0x80001234)\n\n[Place]\nA::b()");
}

// The codes the program's own layers report (a picture's decoders, the graphics device) say
// in words what went wrong, and the code comes after the words.
TEST(Exception, TheProgramsOwnCodesAreToldInWords) {
  // Codes stay unsigned here because values from 0x80000000 up do not fit int32_t as written; the
  // cast in the loop keeps the bits and makes them negative.
  const struct {
    uint32_t code;
    const char* words;
  } cases[] = {
      {0x88982F50, "The file's format is not supported."},
      {0x88982F51, "The picture is empty, or larger than the program can hold."},
      {0x88982F60, "The file is damaged: its picture cannot be read."},
      {0x88982F61, "The file is damaged: its header cannot be read."},
      {0x8007000E, "Not enough memory resources are available to complete this operation."},
      {0x887A0004, "The graphics device does not support this."},
  };
  for (const auto& c : cases) {
    const auto failure =
        System::makeHresultException("decode", "A::b", static_cast<int32_t>(c.code));
    // One side is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(failure.what(), failedCallText("decode", c.code, c.words, "A::b"));
  }
}

TEST(Exception, LastErrorReadsErrno) {
  // Set directly before the factory call, because a library call in between may overwrite errno.
  errno = ENOENT;
  const auto e = System::makeLastErrorException("open", "System::File::open");
  EXPECT_EQ(e.what(), failedCallText("open", 0x80070002, "No such file or directory",
                                     "System::File::open"));
}

TEST(Exception, ErrnoCodesAndTexts) {
  for (const auto& c : kErrnoCases) {
    // The temporary exception lives until the end of the whole expression, so the pointer from
    // what() is still valid while it is compared.
    EXPECT_EQ(makeErrnoException("read", "System::File::readBlock", c.error).what(),
              failedCallText("read", c.hresult, c.message, "System::File::readBlock"))
        << "errno " << c.error;
    // Checks the two conversion steps without an exception around them. For EEXIST, errno 17
    // becomes Win32 code 80 (0x50), and then 0x80070050.
    EXPECT_EQ(static_cast<uint32_t>(System::hresultFromWin32(System::win32FromErrno(c.error))),
              c.hresult)
        << "errno " << c.error;
  }
}

// Covers errno 0 to 133, the Linux range, including numbers that have no row in kErrnoCases. The
// assertion ends the test at the first shared code, which keeps one mistake from being reported
// for many pairs.
TEST(Exception, EveryErrnoGetsItsOwnCode) {
  // Two errno values with one code would show one of them with the other's text.
  for (int a = 0; a < 134; ++a)
    for (int b = a + 1; b < 134; ++b)
      ASSERT_NE(System::win32FromErrno(a), System::win32FromErrno(b)) << a << " and " << b;
  // And none of them takes a code that the program uses with its own meaning.
  for (int error = 0; error < 134; ++error) {
    const int32_t code = System::win32FromErrno(error);
    // EFAULT (14), ESPIPE (29) and EROFS (30) have the same numbers as the out-of-memory,
    // write-fault and read-fault codes, so passing them through unchanged would fail here.
    for (int32_t own : {System::kWin32ErrorWriteFault, System::kWin32ErrorReadFault,
                        System::kWin32ErrorOutOfMemory, System::kWin32ErrorAlreadyExists})
      EXPECT_NE(code, own) << "errno " << error;
  }
}

// The code a failed call's exception carries reads back as the errno it came from; the
// program's own codes and other HRESULTs come from none.
TEST(Exception, ACodeReadsBackAsItsErrno) {
  // Starts at 1 because 0 is the answer for "no errno" and could not be told from a failed lookup.
  for (int error = 1; error < 134; ++error) {
    const System::Exception failure = System::makeErrnoException("write", "Test", error);
    EXPECT_EQ(System::errnoFromHresult(failure.code()), error) << error;
  }
  for (int32_t own : {System::kWin32ErrorWriteFault, System::kWin32ErrorReadFault,
                      System::kWin32ErrorOutOfMemory, System::kWin32ErrorAlreadyExists,
                      System::kWin32ErrorBrokenPipe}) {
    const System::Exception failure = System::makeWin32ErrorException("Test", own);
    // The text of a Win32 error does not show its number, so code() is where a caller can still
    // read it.
    EXPECT_EQ(failure.code(), System::hresultFromWin32(own));
    EXPECT_EQ(System::errnoFromHresult(failure.code()), 0) << own;
  }
  // 0x80004005 has no 0x8007 prefix, so its low bits must not be looked up as a Win32 code.
  EXPECT_EQ(System::errnoFromHresult(static_cast<int32_t>(0x80004005)), 0);
  EXPECT_EQ(System::makeException("Test", "failed.").code(), 0);
}

TEST(Exception, HresultFromWin32) {
  struct Case {
    int32_t code;
    uint32_t hresult;
  };
  // Zero and negative values pass through unchanged: -5 stays 0xFFFFFFFB. A positive code keeps
  // its low 16 bits under 0x8007, so 183 (0xB7) gives 0x800700B7 and 0x12345 loses its leading 1
  // to give 0x80072345.
  const Case cases[] = {
      {0, 0}, {-5, 0xFFFFFFFB}, {2, 0x80070002}, {183, 0x800700B7}, {0x12345, 0x80072345},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(System::hresultFromWin32(c.code)), c.hresult) << c.code;
}

TEST(Exception, Win32ErrorTexts) {
  struct Case {
    int32_t code;
    const char* message;
  };
  const Case cases[] = {
      {30, "The system cannot read from the specified device."},
      {29, "The system cannot write to the specified device."},
      {14, "Not enough memory resources are available to complete this operation."},
      {183, "Cannot create a file when that file already exists."},
      {0, "The operation completed successfully."},
      {-7, "unknown error"},
      {0xFFFF, "unknown error"},
  };
  for (const auto& c : cases) {
    // This layout differs from the failed-call one: the system's message opens the text, with
    // neither a [Note] heading nor a code.
    EXPECT_EQ(System::makeWin32ErrorException("System::File::readBlock", c.code).what(),
              std::string(c.message) + "\n\n[Place]\nSystem::File::readBlock()")
        << c.code;
  }
}

TEST(Exception, MessageWithAndWithoutNote) {
  EXPECT_STREQ(System::makeException("Edit::Scene::load", "failed to load scene.", "scene 3").what(),
               "failed to load scene.\n\n[Note]\nscene 3\n\n[Place]\nEdit::Scene::load()");
  const auto plain = System::makeException("Edit::Scene::load", "failed to load scene.");
  EXPECT_STREQ(plain.what(), "failed to load scene.\n\n[Place]\nEdit::Scene::load()");
  EXPECT_EQ(std::strstr(plain.what(), "[Note]"), nullptr);
  EXPECT_STREQ(System::makeNotImplementedException("Effect::MovementBase::getValue").what(),
               "not implement.\n\n[Place]\nEffect::MovementBase::getValue()");
}

TEST(Exception, FormattedNote) {
  // The percent signs belong to the data. If the finished note were used as a format again, "% d"
  // and "%s" would be read as conversions and the path would come out changed.
  const char* name = "/home/u/100% done %s.vlp2";
  EXPECT_STREQ(System::makeFormattedException("System::File::open", "failed to open file.", "%s", name)
                   .what(),
               "failed to open file.\n\n[Note]\n/home/u/100% done %s.vlp2\n\n[Place]\n"
               "System::File::open()");
  EXPECT_STREQ(
      System::makeFormattedException("System::IniFile::load", "bad line.", "line %d: %s", 12, "x=")
          .what(),
      "bad line.\n\n[Note]\nline 12: x=\n\n[Place]\nSystem::IniFile::load()");
  // An empty note keeps its heading, with an empty line under it.
  EXPECT_STREQ(System::makeFormattedException("A::b", "message.", "%s", "").what(),
               "message.\n\n[Note]\n\n\n[Place]\nA::b()");
}

// The limit applies to the whole text and not to the note alone. "message." and the note heading
// take 17 characters, so 1006 of the 2000 n's fit and the [Place] part is lost entirely.
TEST(Exception, LongTextsAreCutAt1023Characters) {
  const std::string note(2000, 'n');
  const auto e = System::makeException("A::b", "message.", note);
  const std::string text = e.what();
  EXPECT_EQ(text.size(), 1023u);
  EXPECT_EQ(text, ("message.\n\n[Note]\n" + note).substr(0, 1023));
  const auto formatted = System::makeFormattedException("A::b", "message.", "%s", note.c_str());
  EXPECT_EQ(std::string(formatted.what()).size(), 1023u);
}

TEST(Exception, StructuredExceptionText) {
  System::StructuredExceptionReport report;
  // The address is only printed, padded to 16 hex digits, so it need not point at anything.
  report.address = reinterpret_cast<const void*>(uintptr_t{0x7FF612AB});
  report.code = 0xC0000005;
  report.module = "plugin.so";
  EXPECT_STREQ(System::makeStructuredException("table.func_open",
                                               "Plugin::ExternalInputPlugin::ExternalInputFile::open",
                                               report)
                   .what(),
               "table.func_open() structured exception\n\n[Note]\nCode: 0xC0000005\n"
               "Address 0x000000007FF612AB\nModule: plugin.so\n\n[Place]\n"
               "Plugin::ExternalInputPlugin::ExternalInputFile::open()");
}

// Supplies an address that lies inside the test executable itself.
int someFunctionOfThisProgram() { return 42; }

TEST(Exception, ExceptionModuleFindsTheModuleOfAnAddress) {
  System::StructuredExceptionReport report;
  // The old value shows that a failed lookup overwrites the module instead of leaving what a
  // reused report held before.
  report.module = "stale";
  System::getExceptionModule(reinterpret_cast<const void*>(uintptr_t{0x10}), 11, report);
  EXPECT_EQ(report.module, "unknown");
  EXPECT_EQ(report.code, 11u);
  EXPECT_EQ(report.address, reinterpret_cast<const void*>(uintptr_t{0x10}));

  System::getExceptionModule(reinterpret_cast<const void*>(&someFunctionOfThisProgram), 11, report);
  // The module is the bare file name without its folder, so renaming the test executable means
  // changing this line.
  EXPECT_EQ(report.module, "test_system");
  System::getExceptionModule(static_cast<const void*>(stdout), 11, report);  // libc data
  // rfind with position 0 tests for a prefix, so a version suffix such as "libc.so.6" is accepted.
  EXPECT_EQ(report.module.rfind("libc.so", 0), 0u) << report.module;
}

// The log lines are checked in a child process, so that the output installed here does not
// change the log of the other tests. The child writes what differs and exits with 1.
[[noreturn]] void checkLogLines() {
  // Holds copies, because the views passed to the output need not stay valid after the call.
  struct Line {
    std::string level, place, text;
  };
  // Static so that the lambda below can use it without a capture.
  static std::vector<Line> lines;
  System::Log::setOutput([](const System::Log::Type& type, std::string_view place,
                            std::string_view text) {
    lines.push_back({type.name, std::string(place), std::string(text)});
  });
  // The module is left unset on purpose; the last expected line shows it as "unknown".
  System::StructuredExceptionReport report;
  report.address = reinterpret_cast<const void*>(uintptr_t{0x1234});
  report.code = 0xC0000005;
  (void)System::makeHresultException("call", "A::b", static_cast<int32_t>(0x80004005));
  (void)makeErrnoException("open", "System::File::open", ENOENT);
  (void)System::makeWin32ErrorException("System::File::write", 29);
  (void)System::makeException("A::b", "message.", "note");
  (void)System::makeException("A::b", "message.");
  (void)System::makeFormattedException("A::b", "message.", "%s", "50%");
  (void)System::makeStructuredException("ICSendMessage", "Media::VideoDecompressor::decode",
                                        report);
  // One line for each factory call above, in the same order. Notes that span several lines in
  // what() are joined with spaces here, and "Address:" has a colon that the exception text lacks.
  const char* const expected[] = {
      "call() failed in A::b() [Unspecified error] (code 0x80004005)",
      "open() failed in System::File::open() [No such file or directory] (code 0x80070002)",
      "The system cannot write to the specified device. in System::File::write()",
      "message. in A::b() [note]",
      "message. in A::b()",
      "message. in A::b() [50%]",
      "ICSendMessage() structured exception in Media::VideoDecompressor::decode() "
      "[Code: 0xC0000005 Address: 0x0000000000001234 Module: unknown]",
  };
  bool same = lines.size() == std::size(expected);
  if (!same) std::fprintf(stderr, "%zu lines\n", lines.size());
  // Stops at the shorter of the two lists, so a missing or extra line still lets the others be
  // compared and printed.
  for (std::size_t i = 0; i < lines.size() && i < std::size(expected); ++i) {
    if (lines[i].level != "ERROR" || lines[i].place != "Exception" || lines[i].text != expected[i]) {
      std::fprintf(stderr, "line %zu: [%s] [%s] %s\n", i, lines[i].level.c_str(),
                   lines[i].place.c_str(), lines[i].text.c_str());
      same = false;
    }
  }
  // Ends the child at once, without running static destructors or exit handlers that belong to the
  // parent's test run.
  std::_Exit(same ? 0 : 1);
}

TEST(ExceptionDeathTest, EveryFactoryLogsOneErrorLine) {
  // This style starts the test program afresh for the child instead of continuing from a fork, so
  // threads of the parent cannot leave locks held in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(checkLogLines(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
