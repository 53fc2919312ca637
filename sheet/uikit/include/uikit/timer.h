// Window timers by identifier, as controls use them: Set(id, ms) starts or
// restarts one, Kill(id) stops it, and each expiry calls the owner's handler
// with the id. Tests call Tick(id) instead of waiting for real time.
#pragma once

#include <QBasicTimer>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace uikit {

class WinTimer : public QObject {
 public:
  using Handler = std::function<void(int id)>;

  explicit WinTimer(Handler handler, QObject* parent = nullptr);
  ~WinTimer() override;

  void Set(int id, int interval_ms);
  void Kill(int id);
  void KillAll();
  bool IsActive(int id) const;
  // The interval of an active timer, else 0.
  int Interval(int id) const;
  // One expiry of timer `id`, as if its interval had passed; nothing when the
  // timer is not set.
  void Tick(int id);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Entry {
    QBasicTimer timer;
    int interval = 0;
  };
  Handler handler_;
  std::map<int, std::unique_ptr<Entry>> timers_;
};

}  // namespace uikit
