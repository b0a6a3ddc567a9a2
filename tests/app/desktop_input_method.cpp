/*
 * Gives a test its own D-Bus session bus and runs an input method service on it as a child
 * process. The bus comes up first, since the service is handed its address; the program under test
 * gets the same address through its environment. Commands go to the service as lines down a pipe,
 * and its answers are read back by polling the file that takes its output. Both processes last
 * until the object is destroyed.
 */
#include "desktop_input_method.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace E2e {
namespace {

namespace fs = std::filesystem;

// A bus that serves the service and the program, and nothing else: no service is started on
// demand (the desktop's accessibility bus among them), so nothing outlives the test.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// A file that does not exist yet reads as empty text, so polling may begin before the service has
// written anything.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

InputMethodService::~InputMethodService() {
  // The service ends at the end of its commands, before the bus it stands on.
  if (commandFd_ >= 0) ::close(commandFd_);
  if (service_) service_->waitForExit(Milliseconds(5000));
  service_.reset();
  bus_.reset();
}

bool InputMethodService::start(const fs::path& folder, Milliseconds limit) {
  folder_ = folder;
  const fs::path socket = folder / "bus";
  std::string config = kBusConfig;
  config.replace(config.find("@SOCKET@"), 8, socket.string());
  std::ofstream(folder / "bus.conf", std::ios::binary) << config;
  bus_.emplace(std::vector<std::string>{"dbus-daemon", "--nofork", "--nopidfile",
                                        "--config-file=" + (folder / "bus.conf").string()},
               environmentWith({}, {}), folder / "bus.out");
  // The wait also ends when the bus dies, so a failed start need not use up the limit; the last
  // check tells that case from a socket that appeared.
  if (!bus_->running() ||
      !waitUntil([&] { return fs::exists(socket) || !bus_->running(); }, limit) ||
      !bus_->running()) {
    error_ = "the session bus did not start: " + bus_->error() + readText(folder / "bus.out");
    return false;
  }
  address_ = "unix:path=" + socket.string();

  int pipeFds[2];
  // Close-on-exec keeps the write end out of programs started later: a copy held there would keep
  // the service from seeing the end of its commands.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe2: ") + std::strerror(errno);
    return false;
  }
  service_.emplace(std::vector<std::string>{VELUMO_FAKE_INPUT_METHOD},
                   environmentWith({"DBUS_SESSION_BUS_ADDRESS"},
                                   {"DBUS_SESSION_BUS_ADDRESS=" + address_}),
                   folder / "input-method.out", pipeFds[0]);
  ::close(pipeFds[0]);
  commandFd_ = pipeFds[1];
  if (!waitUntil([&] { return linesStartingWith("ready") > 0 || !service_->running(); }, limit) ||
      !service_->running()) {
    error_ = "the input method service did not start: " + service_->error() + output();
    return false;
  }
  return true;
}

std::vector<std::string> InputMethodService::programEnvironment() const {
  // The toolkit's input method client, through the protocol's sandbox portal: the one form
  // of it that needs nothing but a session bus.
  return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "QT_IM_MODULE=ibus", "IBUS_USE_PORTAL=1"};
}

bool InputMethodService::waitForContext(Milliseconds limit) const {
  return waitUntil([&] { return linesStartingWith("context") > 0; }, limit);
}

// `text` must hold no line break, as one call counts as one command.
bool InputMethodService::send(const std::string& verb, const std::string& text,
                              Milliseconds limit) {
  const std::string line = verb + " " + text + "\n";
  if (commandFd_ < 0 || ::write(commandFd_, line.data(), line.size()) !=
                            static_cast<ssize_t>(line.size()))
    return false;
  // Answers are matched by count: the third command waits for three "done " lines. One that timed
  // out stays counted, so its late answer is not taken for the next command's.
  ++sent_;
  return waitUntil([&] { return linesStartingWith("done ") >= sent_; }, limit);
}

// Counts from the start of the file at each call, so a line once written keeps counting.
int InputMethodService::linesStartingWith(const std::string& prefix) const {
  std::istringstream lines(readText(folder_ / "input-method.out"));
  int count = 0;
  for (std::string line; std::getline(lines, line);) count += line.rfind(prefix, 0) == 0;
  return count;
}

std::string InputMethodService::output() const {
  return readText(folder_ / "input-method.out") + readText(folder_ / "bus.out");
}

}  // namespace E2e
