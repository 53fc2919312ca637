/*
 * Runs several timers on one QObject, keyed by caller-chosen integer ids, and calls a single
 * handler with the id of whichever timer fires. Set starts a timer or restarts an existing one
 * with a new interval. Kill, KillAll and the destructor stop the timers and forget them.
 * timerEvent matches Qt's timer id to an entry and calls the handler through Tick inside Guarded.
 */
#include "uikit/timer.h"

#include <QTimerEvent>

#include "uikit/guard.h"

namespace uikit {

WinTimer::WinTimer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

WinTimer::~WinTimer() { KillAll(); }

void WinTimer::Set(int id, int interval_ms) {
  // operator[] inserts an empty slot for a new id, which is then filled. An existing id keeps its
  // entry and is restarted with the new interval.
  auto& entry = timers_[id];
  if (!entry) entry = std::make_unique<Entry>();
  entry->interval = interval_ms;
  entry->timer.start(interval_ms, this);
}

void WinTimer::Kill(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->timer.stop();
  timers_.erase(it);
}

void WinTimer::KillAll() {
  for (auto& [id, entry] : timers_) entry->timer.stop();
  timers_.clear();
}

bool WinTimer::IsActive(int id) const { return timers_.count(id) != 0; }

int WinTimer::Interval(int id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second->interval;
}

void WinTimer::Tick(int id) {
  // Ticks for an id killed in the meantime, or with no handler set, are dropped.
  if (!IsActive(id) || !handler_) return;
  handler_(id);
}

void WinTimer::timerEvent(QTimerEvent* event) {
  Guarded([&] {
    for (auto& [id, entry] : timers_) {
      if (entry->timer.timerId() == event->timerId()) {
        const int fired = id;
        Tick(fired);  // the handler may kill or set timers: stop walking
        return;
      }
    }
    // Timer events that match no entry go to the default QObject handling.
    QObject::timerEvent(event);
  });
}

}  // namespace uikit
