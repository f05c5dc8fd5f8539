#include "app/client_events.h"

namespace vh::app {

int ClientEvents::Subscribe(Subscriber subscriber) {
  std::lock_guard lock(mutex_);
  subscribers_.emplace(next_, std::move(subscriber));
  return next_++;
}

void ClientEvents::Unsubscribe(int subscription) {
  std::lock_guard lock(mutex_);
  subscribers_.erase(subscription);
}

void ClientEvents::Publish(const ClientEvent& event) const {
  // Held while the subscribers run, so that events from different threads reach each of them
  // in one order, and none is called after it unsubscribed.
  std::lock_guard lock(mutex_);
  for (const auto& [id, subscriber] : subscribers_) subscriber(event);
}

}  // namespace vh::app
