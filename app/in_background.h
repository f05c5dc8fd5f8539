#pragma once

#include <functional>
#include <stop_token>
#include <utility>

#include "app/controller.h"

namespace vh::app {

// Runs a command's `work` on a thread of the engine; it ends (with its `done` called) before
// shut-down frees what it uses.
inline void InBackground(Controller& c, std::function<void(std::stop_token)> work) {
  c.Threads.Start(std::move(work));
}

}  // namespace vh::app
