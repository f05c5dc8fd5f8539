#pragma once

#include <string>
#include <string_view>

namespace vh::base {

// Accepts a failure report from any thread at any time and always returns false. Reports go to
// the diagnostic log (see ConfigureLog) with every registered secret masked; writing never
// raises and never waits long.
bool WriteErrorLog(std::string_view tag, std::string_view text);

// Informational line for the same log (the headless shell writes its hints and messages here).
void WriteInfoLog(std::string_view tag, std::string_view text);

// A step of the client's work, written only while tracing is on (for following a sync run
// after the fact; off by default, since it names every file touched).
void WriteTraceLog(std::string_view tag, std::string_view text);
void EnableTraceLog(bool on);
bool TraceLogEnabled();

// Sends the log to a file (appended) and, when `echo` is true, to standard error as well.
// Before this is called, reports go to standard error only; an empty path returns to that. May be
// called again to switch files.
void ConfigureLog(const std::string& file_path, bool echo);

// A value that must never reach the log (password digest, storage keys, file key). Every later
// line has each registered secret replaced by "***". Texts shorter than 4 characters are ignored
// (they would mask ordinary words); only the 64 most recently registered secrets are kept.
void RegisterSecret(std::string_view secret);

}  // namespace vh::base
