// An input method of the test's own for the program on the virtual display: a private
// session bus and, on it, a stand-in for the desktop's input method service
// (tests/helpers/fake_input_method.cpp). The program started with its environment takes its
// composed text from the service, as it would from a user's input method: the composition
// while the user composes it, then its commit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop_session.h"

namespace E2e {

class InputMethodService {
 public:
  InputMethodService() = default;
  ~InputMethodService();
  InputMethodService(const InputMethodService&) = delete;
  InputMethodService& operator=(const InputMethodService&) = delete;

  // Starts the bus and the service with their files in `folder`; false with the reason in
  // error() when either is not there within `limit`.
  bool start(const std::filesystem::path& folder, Milliseconds limit);
  // The environment entries with which a program takes its input method from the service.
  std::vector<std::string> programEnvironment() const;
  // Waits until a program asked the service for its input context.
  bool waitForContext(Milliseconds limit) const;
  // Sends the composition `text` to the program (the caret at its end), as the service does
  // while the user composes; false when it was not sent within `limit`.
  bool compose(const std::string& text, Milliseconds limit) { return send("preedit", text, limit); }
  // Commits `text`, as the service does when the user confirms the composition.
  bool commit(const std::string& text, Milliseconds limit) { return send("commit", text, limit); }

  // What the service and the bus wrote, for failure messages.
  std::string output() const;
  const std::string& error() const { return error_; }

 private:
  bool send(const std::string& verb, const std::string& text, Milliseconds limit);
  // How many lines of the service's output start with `prefix`.
  int linesStartingWith(const std::string& prefix) const;

  std::filesystem::path folder_;
  std::string address_;
  std::optional<ChildProcess> bus_;
  std::optional<ChildProcess> service_;
  int commandFd_ = -1;  // the writing end of the service's command pipe
  int sent_ = 0;
  std::string error_;
};

}  // namespace E2e
