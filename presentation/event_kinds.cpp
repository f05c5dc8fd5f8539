/*
 * Holds the events viewer's fixed tree of event kinds as one constant table and serves lookups,
 * queries and date keys from it. Each row names its parent by caption. A row's logtype and act
 * columns become the filters of the EventQuery built from it.
 */
#include "presentation/event_kinds.h"

#include <chrono>
#include <cstdio>

namespace vh::presentation {
namespace {

constexpr EventKind kKinds[] = {
    {"Show Events For", "", 0, "", "", ""},
    {"All", "Show Events For", 0, "all", "", ""},
    {"Folder", "Show Events For", 1, "folder", "folder", ""},
    {"Folder add", "Folder", 3, "folder-add", "folder", "Add"},
    {"Folder rename", "Folder", 4, "folder-rename", "folder", "Rename"},
    {"Folder delete", "Folder", 5, "folder-delete", "folder", "Delete"},
    {"File", "Show Events For", 2, "file", "file", ""},
    {"File add", "File", 3, "file-add", "file", "Add"},
    {"File edit", "File", 4, "file-edit", "file", "Edit"},
    {"File restore", "File", 6, "file-restore", "file", "Restore"},
    {"File delete", "File", 5, "file-delete", "file", "Delete"},
    {"File download", "File", 8, "file-download", "file", "Download"},
};

}  // namespace

std::span<const EventKind> EventKinds() { return kKinds; }

const EventKind* EventKindNamed(std::string_view name) {
  // The root's empty name is skipped, so an empty command-line name finds nothing instead of the
  // root.
  for (const EventKind& kind : kKinds)
    if (*kind.name != '\0' && name == kind.name) return &kind;
  return nullptr;
}

app::EventQuery EventQueryOf(const EventKind& kind, std::string before, int limit) {
  return {std::move(before), kind.logtype, kind.act, limit};
}

std::string EventDateKey(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // Adding a day through sys_days rolls over month and year ends: day 31 of month 12 of year Y
  // gives Y+1-01-01.
  const year_month_day next{sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} + days{1}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(next.year()), static_cast<unsigned>(next.month()),
                static_cast<unsigned>(next.day()));
  return text;
}

}  // namespace vh::presentation
