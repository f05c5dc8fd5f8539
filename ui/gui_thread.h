#pragma once

#include <QCoreApplication>
#include <QPointer>

#include <functional>
#include <utility>

#include "app/client_api.h"

namespace vh::ui {

// Runs `change` on the GUI thread, from any thread, if `window` still lives by then.
template <typename Window, typename Change>
void OnGuiThread(QPointer<Window> window, Change change) {
  QMetaObject::invokeMethod(
      qApp,
      [window = std::move(window), change = std::move(change)]() mutable {
        if (window) change(*window);
      },
      Qt::QueuedConnection);
}

// A command's `done` for a window: the result, delivered on an engine thread, is applied on the
// GUI thread while the window still lives.
template <typename Result, typename Window>
app::Done<Result> ToWindow(Window* window, std::function<void(Window&, Result)> apply) {
  return [window = QPointer<Window>(window), apply = std::move(apply)](Result result) {
    OnGuiThread(window, [apply, result = std::move(result)](Window& shown) mutable { apply(shown, std::move(result)); });
  };
}

}  // namespace vh::ui
