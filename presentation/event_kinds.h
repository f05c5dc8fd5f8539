#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/history.h"

namespace vh::presentation {

// A node of the events viewer's fixed tree, and the kind of events it lists.
struct EventKind {
  const char* caption;
  const char* parent;  // empty for the root
  int picture;         // in the tree's picture list
  const char* name;    // the command line's name of the kind (--kind); empty for the root
  const char* logtype;  // "folder", "file" or empty for both
  const char* act;      // the event word, or empty for every event
};

// The tree in order, parents before their children. The root lists nothing.
std::span<const EventKind> EventKinds();
// The kind of a command-line name; nullptr for an unknown one.
const EventKind* EventKindNamed(std::string_view name);

// The events of `kind` stored before the date `before` ("yyyy-mm-dd"; empty: all).
app::EventQuery EventQueryOf(const EventKind& kind, std::string before, int limit = 0);

// The key of a day chosen in the date picker ("yyyy-mm-dd"): the next day's date, so that the
// list holds every event stored up to the end of the chosen day.
std::string EventDateKey(int year, unsigned month, unsigned day);

}  // namespace vh::presentation
