#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vh::presentation {

// The kinds of file the recycle bin's filter narrows to, by number as the filter dialog offers
// them.
enum class FileCategory { kDocuments = 0, kPictures = 1, kMusic = 2, kVideo = 3 };
inline constexpr FileCategory kFileCategories[] = {FileCategory::kDocuments, FileCategory::kPictures,
                                                   FileCategory::kMusic, FileCategory::kVideo};

// "Documents", "Pictures and Photos", "Music", "Video and Movies".
const char* CategoryCaption(FileCategory category);
// The category's extensions, dot included, lower case.
std::span<const char* const> CategoryExtensions(FileCategory category);

// True when the extension of `file_name` (its last "." to the end, without regard to case) is
// one of category `type`'s; false for a name without a dot and for a number that is no category.
bool CheckFileExtended(int type, std::string_view file_name);

// The filter as the dialog holds it: a category (none: all files) and a text the name must
// contain, without regard to case. "*" or a blank text asks nothing of the name; any other text
// is plain text, never a pattern.
struct RecycleFilter {
  std::optional<FileCategory> category;
  std::string include = "*";
};

// Whether a deleted file of that name is listed: its category first, then the include text.
bool PassesFilter(const RecycleFilter& filter, std::string_view file_name);

}  // namespace vh::presentation
