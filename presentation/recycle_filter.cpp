/*
 * Decides whether a deleted file's name passes the recycle bin filter. Four fixed extension tables
 * back the categories. CheckFileExtended matches a name's last extension against one of them, and
 * PassesFilter applies that category test before a case-blind substring test of the include text.
 * Nothing here keeps state.
 */
#include "presentation/recycle_filter.h"

#include <algorithm>
#include <cctype>

#include "base/text_helpers.h"

namespace vh::presentation {
namespace {

// The lists are kept as the service's users have known them, ".rft", ".tiif" and ".mp4" in both
// music and video included.
constexpr const char* kDocuments[] = {".doc", ".dot", ".log", ".ppa", ".pps", ".ppt", ".pot", ".rft", ".txt", ".wri"};
constexpr const char* kPictures[] = {".bmp", ".emf", ".gif", ".jp2",  ".jpx", ".jpk", ".j2k",  ".jpc", ".j2c", ".jpg",
                                     ".jpeg", ".jpe", ".jif", ".jfif", ".thm", ".pcx", ".dcx",  ".pic", ".png", ".psd",
                                     ".sgi", ".tga", ".tif", ".tiif", ".wbm", ".wbmp", ".wmf", ".x3f"};
constexpr const char* kMusic[] = {".aa",  ".aac", ".aif", ".au", ".cda", ".mid", ".midi", ".rmi", ".mpl", ".mp2", ".mp3",
                                  ".mp3pro", ".mpa", ".m4a", ".mp4", ".mp+", ".mpc", ".ra", ".tta", ".wav", ".wma"};
constexpr const char* kVideo[] = {".avi", ".vob", ".ifo",  ".flv",  ".ivf", ".mpg", ".mpeg", ".mpe", ".m1v",
                                  ".m2v", ".mpv2", ".mp2v", ".asf", ".ts",  ".tp",  ".tpr",  ".pva", ".pss",
                                  ".mp4", ".m4v", ".m4p",  ".m4b",  ".3gp", ".3gpp", ".3g2", ".3gp2", ".mov",
                                  ".qt",  ".amr", ".rm",   ".ram",  ".rmvb", ".rpm", ".wmv", ".wmp", ".wm"};

// Each byte goes through unsigned char because a negative char passed to std::tolower is
// undefined; in the default "C" locale only A to Z change.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

const char* CategoryCaption(FileCategory category) {
  switch (category) {
    case FileCategory::kDocuments: return "Documents";
    case FileCategory::kPictures: return "Pictures and Photos";
    case FileCategory::kMusic: return "Music";
    case FileCategory::kVideo: return "Video and Movies";
  }
  return "";
}

std::span<const char* const> CategoryExtensions(FileCategory category) {
  switch (category) {
    case FileCategory::kDocuments: return kDocuments;
    case FileCategory::kPictures: return kPictures;
    case FileCategory::kMusic: return kMusic;
    case FileCategory::kVideo: return kVideo;
  }
  // An empty span, so a value outside the four enumerators matches no extension.
  return {};
}

bool CheckFileExtended(int type, std::string_view file_name) {
  // Numbers outside 0 to 3, the range of FileCategory's values, are refused before the cast, so
  // the switch in CategoryExtensions never sees another value.
  if (type < 0 || type > static_cast<int>(FileCategory::kVideo)) return false;
  // Only the last dot counts: "notes.backup.TXT" yields ".txt" after lowering and matches
  // Documents, while "README" has no dot and fails.
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = Lower(file_name.substr(dot));
  const auto listed = CategoryExtensions(static_cast<FileCategory>(type));
  return std::any_of(listed.begin(), listed.end(), [&](const char* known) { return extension == known; });
}

bool PassesFilter(const RecycleFilter& filter, std::string_view file_name) {
  // A set category is tested first, and a name it rejects fails whatever the include text says.
  if (filter.category && !CheckFileExtended(static_cast<int>(*filter.category), file_name)) return false;
  const std::string include = base::TrimBlanks(filter.include);
  // Blanks are trimmed before this check, so "  *  " and an all-blank text both let every name
  // through.
  if (include.empty() || include == "*") return true;
  // This is a plain case-blind substring search on the trimmed text: the include text "Report "
  // matches "Q1 report.doc".
  return Lower(file_name).find(Lower(include)) != std::string::npos;
}

}  // namespace vh::presentation
