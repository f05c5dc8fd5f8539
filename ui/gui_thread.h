#pragma once

#include <QCoreApplication>
#include <QPointer>

#include <functional>
#include <utility>

#include "app/client_api.h"

namespace vh::ui {

// A command's `done` for a window: the result, delivered on an engine thread, is handed to the
// GUI thread and applied there while the window still lives.
template <typename Result, typename Window>
app::Done<Result> ToWindow(Window* window, std::function<void(Window&, Result)> apply) {
  return [window = QPointer<Window>(window), apply = std::move(apply)](Result result) {
    QMetaObject::invokeMethod(
        qApp,
        [window, apply, result = std::move(result)]() mutable {
          if (window) apply(*window, std::move(result));
        },
        Qt::QueuedConnection);
  };
}

}  // namespace vh::ui
