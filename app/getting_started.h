#pragma once

#include <string>

namespace vh::app {

// The document that greets a new user in the default backup folder, shipped beside the program.
inline constexpr const char* kGettingStartedName = "Getting Started.rtf";

// Copies the program folder's document into `vanehold_folder` unless one is there already. A
// copy that cannot be made (no document, no folder yet) is left: it is only a greeting.
void PlaceGettingStarted(const std::string& program_folder, const std::string& vanehold_folder);
// Once the wizard is finished, the shipped document has done its work.
void RemoveShippedGettingStarted(const std::string& program_folder);

}  // namespace vh::app
