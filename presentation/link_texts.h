#pragma once

#include <string>

#include "app/links.h"
#include "presentation/notice_texts.h"

namespace vh::presentation {

// The texts of the links window ("Shared Files") and the link editor.
inline constexpr const char* kLinksRoot = "Shared Files";
inline constexpr const char* kPublicLinkLabel = "Public Link:";
inline constexpr const char* kEnterLinkName = "Enter your link name.";
inline constexpr const char* kLinkFailed = "We encountered an internal error. Please try again.";

// Why a link command did nothing, for the command line; `path` is the file it named.
std::string LinkFailureText(app::LinkResult result, const std::string& path);

// The time column of a linked file: the first 16 characters of its service time.
std::string LinkTimeColumn(const std::string& created);

// Asked before a link is deleted, and before a file is taken off a link (caption "Vanehold").
QuestionText DeleteLinkQuestion(const std::string& link_name);
QuestionText RemoveLinkFileQuestion(const std::string& file_name);

}  // namespace vh::presentation
