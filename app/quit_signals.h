#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its normal shut-down, as closing the
// window does, so a desktop session that logs out loses nothing. The handler only writes
// to a pipe, which the event loop reads to quit, and arms the bound on the end, which holds
// also when the loop does not get to it.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace App {

class QuitBound;

class QuitSignals : public QObject {
 public:
  // `bound` outlives the handlers.
  explicit QuitSignals(QuitBound& bound);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The signal that asked to quit, or 0.
  static int received();

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace App
