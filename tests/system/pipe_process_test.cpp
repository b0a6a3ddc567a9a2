/*
 * Starts a real child program through PipeProcess and checks its start, its pipes, the shared lock
 * and its end. The tests that get a child running mostly wrap the process in a ChildConnection,
 * which sends one-letter commands down one pipe and reads the answers from the other. The child
 * takes and returns the lock on command, while the test queries it with fcntl or waits for it in
 * waitMutexProcessMessage. Failures are compared by their exception text. Answers share one
 * stream, so one left unread would be taken for the start of the next.
 */
#include "system/pipe_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_ui_bridge.h"
#include "log_capture.h"
#include "system/descriptor.h"
#include "system/exception.h"
#include "temp_folder.h"
#include "thread_test_support.h"

using namespace std::chrono_literals;
using System::PipeProcess;
using TestSupport::LogCapture;
using TestSupport::Watchdog;

namespace {

const std::string kChild = VELUMO_PIPE_CHILD;

bool containsPipeProcess(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The system's text of an errno value as the exception texts carry it.
std::string errnoMessage(int error) {
  // The errno value becomes a Win32 code and then an HRESULT, the form handed to systemMessage, so
  // the expected texts are built at run time instead of being spelled out.
  return System::systemMessage(System::hresultFromWin32(System::win32FromErrno(error)));
}

// Checks the text of a failed call: its call, its place and the reason.
void expectFailedCall(const std::string& text, const std::string& call, const std::string& place,
                      int error) {
  // Three separate searches leave the text between the parts free to vary.
  EXPECT_TRUE(containsPipeProcess(text, call + "() failed.")) << text;
  EXPECT_TRUE(containsPipeProcess(text, "[Place]\n" + place + "()")) << text;
  EXPECT_TRUE(containsPipeProcess(text, errnoMessage(error))) << text << "\nwanted: " << errnoMessage(error);
}

// The pipe protocol of the test child (tests/helpers/pipe_child.cpp).
class ChildConnection {
 public:
  explicit ChildConnection(PipeProcess& process) : process_(process) {}

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(process_.writeDescriptor(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  // Exactly `size` bytes; empty when the child stopped answering.
  std::string receive(std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    const int descriptor = process_.readDescriptor();
    // A pipe may hand over fewer bytes than asked for, so reads are joined until the size is
    // reached.
    while (done < size) {
      // The 30 s limit applies to each wait, not to the whole answer.
      if (System::waitReadable({&descriptor, 1}, 30s, "test") != 0) return {};
      const ssize_t count = ::read(descriptor, bytes.data() + done, size - done);
      // 0 is the end of the stream and -1 an error. Both drop the bytes read so far, so a caller
      // gets the full size or nothing.
      if (count <= 0) return {};
      done += static_cast<std::size_t>(count);
    }
    return bytes;
  }
  // The four bytes are taken in the machine's own order. A missing answer gives 0, just like a
  // real zero, so receiveText() then returns an empty text.
  uint32_t receiveNumber() {
    const std::string bytes = receive(4);
    uint32_t value = 0;
    if (bytes.size() == 4) std::memcpy(&value, bytes.data(), 4);
    return value;
  }
  std::string receiveText() { return receive(receiveNumber()); }

  std::vector<std::string> arguments() {
    send("a");
    std::vector<std::string> found(receiveNumber());
    for (std::string& argument : found) argument = receiveText();
    return found;
  }
  // The request goes out in one write: the letter, four size bytes, then the text. For "spaced"
  // that is 1 + 4 + 6 = 11 bytes.
  std::string echo(const std::string& text) {
    const uint32_t size = static_cast<uint32_t>(text.size());
    send("e" + std::string(reinterpret_cast<const char*>(&size), 4) + text);
    return receiveText();
  }
  // Asks the child to take the shared lock and waits until it has.
  void takeLock() {
    send("l");
    // The write only queues the command. Without waiting for the answer, a test could look at the
    // lock before the child has it.
    ASSERT_EQ(receive(1), "L");
  }

 private:
  // Borrowed, so the process must outlive the connection. Its descriptors are asked for again at
  // each call.
  PipeProcess& process_;
};

// The process that holds the shared lock, as this process sees it; 0 when it is free.
pid_t lockHolder(const PipeProcess& process) {
  // The zeroed start and length make the query cover the whole file. F_GETLK takes no lock: it
  // sets l_type to F_UNLCK when nothing conflicts, or else describes the conflicting lock. This
  // process's own locks never conflict, so they would read as free.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(process.mutexDescriptor(), F_GETLK, &lock) != 0) return -1;
  return lock.l_type == F_UNLCK ? 0 : lock.l_pid;
}

// A wait that succeeds gives "no failure", which holds none of the parts expectFailedCall looks
// for, so the check then fails.
std::string waitFailure(PipeProcess& process, std::optional<std::chrono::milliseconds> limit) {
  try {
    process.waitMutexProcessMessage(limit);
  } catch (const System::Exception& exception) {
    return exception.what();
  }
  return "no failure";
}

TEST(PipeProcessTest, TheChildFindsItsPipesOnItsCommandLineAndEchoes) {
  Watchdog watchdog("echo child");
  PipeProcess process;
  EXPECT_FALSE(process.isRunning());
  process.start(kChild);
  EXPECT_TRUE(process.isRunning());
  EXPECT_EQ(process.mutexHandle(), 3);
  ChildConnection child(process);

  // The last two are the descriptors 0 and 1, padded to 16 digits: the child's standard input and
  // output.
  EXPECT_EQ(child.arguments(),
            (std::vector<std::string>{kChild, "0000000000000000", "0000000000000001"}));
  EXPECT_EQ(child.echo("through both pipes"), "through both pipes");
  // 100000 bytes exceed the usual 64 KiB of a Linux pipe, so neither direction can pass the text
  // in one piece.
  EXPECT_EQ(child.echo(std::string(100000, 'x')).size(), 100000u);
}

TEST(PipeProcessTest, AnExtraArgumentComesFourthAndMayNotHoldANul) {
  Watchdog watchdog("extra argument");
  PipeProcess process;
  process.start(kChild, std::string("/plug-in folder"));
  ChildConnection child(process);
  EXPECT_EQ(child.arguments(), (std::vector<std::string>{kChild, "0000000000000000",
                                                         "0000000000000001", "/plug-in folder"}));
  try {
    // The explicit length 3 keeps the NUL and the "b" in the string. The first child still runs at
    // this call, yet the refused start must leave no running process.
    process.start(kChild, std::string("a\0b", 3));
    ADD_FAILURE() << "started";
  } catch (const System::Exception& exception) {
    expectFailedCall(exception.what(), "posix_spawn", "System::PipeProcess::start", EINVAL);
  }
  EXPECT_FALSE(process.isRunning());
}

TEST(PipeProcessTest, TheChildInheritsOnlyItsPipesAndTheLock) {
  Watchdog watchdog("descriptor list");
  // A descriptor that some other code opened without close-on-exec.
  System::UniqueDescriptor leaked(::open("/dev/null", O_RDONLY));
  // It must be open before the start, or there would be nothing for the child to inherit.
  ASSERT_TRUE(leaked);
  PipeProcess process;
  process.start(kChild);
  ChildConnection child(process);
  child.send("f");
  EXPECT_EQ(child.receiveText(), "0,1,2,3");
}

TEST(PipeProcessTest, APathWithBlanksStartsThatVeryProgram) {
  Watchdog watchdog("path with blanks");
  TestSupport::TempFolder folder;
  folder.makeFolder("my helpers");
  const std::string path = folder / "my helpers/pipe child";
  std::filesystem::copy_file(kChild, path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  // What a split command line would start instead.
  const std::string decoy = folder.writeFile("my", "#!/bin/sh\nexit 7\n");
  std::filesystem::permissions(decoy, std::filesystem::perms::owner_all);

  PipeProcess process;
  process.start(path);
  ChildConnection child(process);
  const std::vector<std::string> arguments = child.arguments();
  // The decoy would exit without answering, leaving the list empty; stopping here keeps
  // arguments[0] from being read then.
  ASSERT_EQ(arguments.size(), 3u);
  EXPECT_EQ(arguments[0], path);
  EXPECT_EQ(child.echo("spaced"), "spaced");
}

TEST(PipeProcessTest, AChildThatCannotStartLeavesNothingBehind) {
  TestSupport::TempFolder folder;
  const std::string plainFile = folder.writeFile("not a program", "data");
  struct Case {
    const char* what;
    std::string path;
    int error;
  };
  // The last path is "/" plus kMaxCommandLine letters, so it alone is one character over that
  // limit.
  const Case cases[] = {
      {"missing", folder / "missing", ENOENT},
      {"not executable", plainFile, EACCES},
      {"a folder", folder.path(), EACCES},
      {"empty", "", ENOENT},
      {"NUL inside", kChild + std::string(1, '\0') + "x", EINVAL},
      {"command line too long", "/" + std::string(PipeProcess::kMaxCommandLine, 'a'), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    PipeProcess process;
    try {
      process.start(c.path);
      ADD_FAILURE() << c.what << ": started";
    } catch (const System::Exception& exception) {
      // The checks sit in a shared helper, so the trace is what names the failing case.
      SCOPED_TRACE(c.what);
      expectFailedCall(exception.what(), "posix_spawn", "System::PipeProcess::start", c.error);
    }
    EXPECT_FALSE(process.isRunning()) << c.what;
    EXPECT_EQ(process.readDescriptor(), -1) << c.what;
    EXPECT_EQ(process.writeDescriptor(), -1) << c.what;
    EXPECT_EQ(process.mutexDescriptor(), -1) << c.what;
    EXPECT_EQ(process.processId(), -1) << c.what;
  }
}

TEST(PipeProcessTest, AChildThatEndsByItselfIsSeenAndWritesToItFailQuietly) {
  Watchdog watchdog("child ending by itself");
  PipeProcess process;
  process.start(kChild);
  ChildConnection child(process);
  child.send("d");
  // The command has no answer to wait for, so the end of the child is polled.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !process.isRunning(); }));
  // No SIGPIPE ends this program: the write reports the broken pipe.
  const char byte = 'e';
  EXPECT_EQ(::write(process.writeDescriptor(), &byte, 1), -1);
  EXPECT_EQ(errno, EPIPE);

  LogCapture log;
  process.terminate();
  // The child had already ended, so there is nothing to kill and no warning, unlike with the
  // stubborn child below.
  EXPECT_TRUE(log.texts("WARN").empty());
  EXPECT_EQ(process.processId(), -1);
}

TEST(PipeProcessTest, WaitingForTheLockEndsWhenTheChildGivesItBack) {
  Watchdog watchdog("lock wait");
  PipeProcess process;
  process.start(kChild);
  ChildConnection child(process);
  child.takeLock();
  EXPECT_EQ(lockHolder(process), process.processId());

  expectFailedCall(waitFailure(process, 50ms), "poll",
                   "System::PipeProcess::waitMutexProcessMessage", ETIMEDOUT);

  child.send("u");
  // Reading the "U" also clears the stream; otherwise the next takeLock() would receive it in
  // place of its "L".
  ASSERT_EQ(child.receive(1), "U");
  process.waitMutexProcessMessage();
  // The wait does not keep the lock: the child can take it again.
  child.takeLock();
}

TEST(PipeProcessTest, TheUiRunsItsEventsWhileTheLockIsHeld) {
  Watchdog watchdog("lock wait with a UI");
  TestSupport::FakeUiBridge bridge;
  PipeProcess process;
  process.start(kChild);
  ChildConnection child(process);
  child.takeLock();

  // Something that the UI runs during the wait makes the child give the lock back.
  bridge.onEventTurn = [&](int turn) {
    // Only the third turn frees the lock, so the wait can return only if turns ran while it was
    // held.
    if (turn == 3) child.send("u");
  };
  process.waitMutexProcessMessage();
  EXPECT_GE(bridge.eventTurns, 3);
  EXPECT_EQ(child.receive(1), "U");

  // A user who asks to end the program ends the wait.
  child.takeLock();
  // Without the callback nothing frees the lock, so only giveUpAfterTurns can end this wait.
  bridge.onEventTurn = nullptr;
  bridge.eventTurns = 0;
  bridge.giveUpAfterTurns = 2;
  expectFailedCall(waitFailure(process, std::nullopt), "poll",
                   "System::PipeProcess::waitMutexProcessMessage", ECANCELED);
  EXPECT_EQ(bridge.eventTurns, 2);
}

TEST(PipeProcessTest, AChildThatEndsWhileHoldingTheLockEndsTheWaitWithAnError) {
  Watchdog watchdog("child ending during the wait");
  TestSupport::FakeUiBridge bridge;
  PipeProcess process;
  process.start(kChild);
  ChildConnection child(process);
  child.takeLock();
  // The child ends once the wait has found the lock taken: the UI's first turn inside the
  // wait tells it to, and returns when it has ended (left to the wait to reap). Its end
  // frees the lock, which must not read as the lock given back.
  bridge.onEventTurn = [&](int turn) {
    if (turn != 1) return;
    child.send("d");
    siginfo_t ended{};
    // WNOWAIT leaves the ended child to be collected later. Without it this call would reap the
    // child, and a later wait for it would find none.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(process.processId()), &ended,
                       WEXITED | WNOWAIT),
              0);
  };
  expectFailedCall(waitFailure(process, std::nullopt), "poll",
                   "System::PipeProcess::waitMutexProcessMessage", ESRCH);
  EXPECT_EQ(bridge.eventTurns, 1);
  EXPECT_FALSE(process.isRunning());
}

TEST(PipeProcessTest, AChildThatCrashesHoldingTheLockLeavesItFree) {
  Watchdog watchdog("crashing child");
  PipeProcess process;
  process.start(kChild);
  ChildConnection child(process);
  child.takeLock();
  child.send("c");
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !process.isRunning(); }));
  // The kernel drops a process's record locks however it ends. The lock alone would thus look
  // given back, so the wait below must report the missing child instead.
  EXPECT_EQ(lockHolder(process), 0);
  expectFailedCall(waitFailure(process, std::nullopt), "poll",
                   "System::PipeProcess::waitMutexProcessMessage", ESRCH);
}

TEST(PipeProcessTest, WaitingWithoutAChildFails) {
  PipeProcess process;
  // No start has opened a lock here, hence EBADF and not the ESRCH of a child that has ended.
  expectFailedCall(waitFailure(process, std::nullopt), "poll",
                   "System::PipeProcess::waitMutexProcessMessage", EBADF);
}

TEST(PipeProcessTest, AChildThatIgnoresItsClosedPipesIsKilledWithAWarning) {
  Watchdog watchdog("stubborn child");
  PipeProcess process;
  process.start(kChild);
  ChildConnection child(process);
  child.send("s");
  // Once the "S" is here the child is known to have handled the command; closing the pipes earlier
  // could let it end normally, without a warning.
  ASSERT_EQ(child.receive(1), "S");
  // Kept now because processId() is -1 after terminate().
  const pid_t pid = process.processId();

  LogCapture log;
  process.terminate();
  char expected[64];
  // The id is logged as 16 hexadecimal digits: 4660 would read 0000000000001234. The text takes 19
  // + 16 + 1 characters and a NUL, 37 of the 64 bytes.
  std::snprintf(expected, sizeof expected, "kill pipe process [%016llX]",
                static_cast<unsigned long long>(pid));
  // An assertion, since front() below needs at least one record.
  ASSERT_EQ(log.texts("WARN"), std::vector<std::string>{expected});
  EXPECT_EQ(log.records().front().place, "System::PipeProcess::terminate");
  EXPECT_FALSE(process.isRunning());
  // Reaped: the id no longer names a child of this process.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  // A child still running would have made waitpid return 0 under WNOHANG, not -1.
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
