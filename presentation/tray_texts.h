#pragma once

#include <string>

#include "app/client_events.h"

namespace vh::presentation {

// "Vanehold <version>" — the first line of every tray hint.
std::string ProductLine();

// The hints of the tray icon, one per state of the client.
std::string ConnectingHint();
std::string ProxyHint(const std::string& problem);
// The product line, the account and one status line.
std::string AccountHint(const std::string& account, const std::string& status_line);
std::string IdleHint(const std::string& account);
std::string BusyHint(const std::string& account, const app::WorkProgress& progress);

// One line per kind of work done, for the completion balloon.
std::string CompletionText(const app::CompletionSummary& summary);

inline constexpr const char* kCompletionTitle = "Vanehold message";

}  // namespace vh::presentation
