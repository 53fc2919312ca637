// The library's posted self-free: a control that must go away while one of
// its own events is being handled (an editor replaced from its key handler,
// a popup closing from its click) is hidden at once and freed only after
// the current event has returned, so no handler runs on freed memory.
#pragma once

#include <QObject>
#include <QWidget>

namespace uikit {

inline void ReleaseLater(QObject* object) {
  if (!object) return;
  if (object->isWidgetType()) static_cast<QWidget*>(object)->hide();
  object->deleteLater();
}

}  // namespace uikit
