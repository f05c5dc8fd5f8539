#pragma once

#include <mutex>
#include <variant>
#include <vector>

#include "app/client_events.h"

namespace vh::test {

// Keeps every event published while it lives, for tests to look at.
class RecordedEvents {
 public:
  explicit RecordedEvents(app::ClientEvents& events) : events_(events) {
    subscription_ = events_.Subscribe([this](const app::ClientEvent& event) {
      std::lock_guard lock(mutex_);
      recorded_.push_back(event);
    });
  }
  ~RecordedEvents() { events_.Unsubscribe(subscription_); }
  RecordedEvents(const RecordedEvents&) = delete;
  RecordedEvents& operator=(const RecordedEvents&) = delete;

  // The events of one kind, in the order published.
  template <typename Event>
  std::vector<Event> Of() const {
    std::lock_guard lock(mutex_);
    std::vector<Event> found;
    for (const app::ClientEvent& event : recorded_)
      if (const auto* e = std::get_if<Event>(&event)) found.push_back(*e);
    return found;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    recorded_.clear();
  }

 private:
  app::ClientEvents& events_;
  int subscription_ = 0;
  mutable std::mutex mutex_;
  std::vector<app::ClientEvent> recorded_;
};

}  // namespace vh::test
