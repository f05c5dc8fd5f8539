/*
 * Serves one encrypted stored object as a plain download. The file name chooses the Content-Type
 * and the Content-Disposition. SendPlainFile opens the object in the shared bucket under the
 * owner's key prefix, sets the headers, and installs a chunked provider. The provider reads the
 * object in 64 KiB pieces and feeds them to a decryptor that writes plain bytes straight to the
 * sink. The provider's lambda holds the opened object and the key by value, so both live on after
 * SendPlainFile returns, while the response is written.
 */
#include "service/plain_download.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/digest.h"
#include "base/error_log.h"
#include "base/object_decryptor.h"
#include "base/percent_encoding.h"
#include "service/s3_access.h"
#include "service/s3_objects.h"

namespace vh::service {
namespace {

// The size of each read; the provider allocates the buffer once for each call.
constexpr std::size_t kReadBytes = 64 * 1024;

struct TypeOfExtension {
  const char* extension;
  const char* type;
};
// Extensions are lower case, because the lookup compares them after lowering the name's extension.
constexpr TypeOfExtension kTypes[] = {
    {"txt", "text/plain; charset=utf-8"}, {"htm", "text/html; charset=utf-8"}, {"html", "text/html; charset=utf-8"},
    {"css", "text/css"},                  {"csv", "text/csv"},                  {"xml", "application/xml"},
    {"json", "application/json"},         {"pdf", "application/pdf"},           {"zip", "application/zip"},
    {"gz", "application/gzip"},           {"tar", "application/x-tar"},         {"7z", "application/x-7z-compressed"},
    {"doc", "application/msword"},        {"xls", "application/vnd.ms-excel"},  {"ppt", "application/vnd.ms-powerpoint"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"jpg", "image/jpeg"},                {"jpeg", "image/jpeg"},               {"png", "image/png"},
    {"gif", "image/gif"},                 {"bmp", "image/bmp"},                 {"webp", "image/webp"},
    {"svg", "image/svg+xml"},             {"ico", "image/x-icon"},              {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},                 {"ogg", "audio/ogg"},                 {"mp4", "video/mp4"},
    {"avi", "video/x-msvideo"},           {"mkv", "video/x-matroska"},          {"webm", "video/webm"},
};

// Printable ASCII except the quote and the backslash, which would end or escape the quoted name.
bool KeptInQuotedName(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

}  // namespace

std::string ContentTypeOfName(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  // A leading dot only, as in ".profile", counts as no extension. "a.tar.gz" gives "gz", and "a."
  // gives an empty extension that matches nothing.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string extension(file_name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const TypeOfExtension& known : kTypes)
    if (extension == known.extension) return known.type;
  return "application/octet-stream";
}

std::string AttachmentHeader(std::string_view file_name) {
  std::string ascii;
  // Each byte is checked on its own, so a two-byte UTF-8 letter becomes "__". For example,
  // `na\xc3\xafve "x".txt` becomes `na__ve _x_.txt`.
  for (unsigned char c : file_name) ascii += KeptInQuotedName(c) ? static_cast<char>(c) : '_';
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + base::PercentEncodeUnreserved(file_name, false);
}

bool SendPlainFile(ServiceContext& context, httplib::Response& res, const PlainFile& file) {
  // Without an object store, nothing is set and the caller answers 404.
  if (context.objects == nullptr) return false;
  std::shared_ptr<OpenedObject> object =
      context.objects->OpenObject(kSharedBucket, SharedKeyPrefix(file.owner) + file.content_id);
  if (!object) return false;
  res.set_header("Content-Disposition", AttachmentHeader(file.file_name));
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-store");
  // The file key comes from the owner's account name, not from the account id.
  const std::string key = base::FileKeyOf(file.owner_name);
  res.set_chunked_content_provider(
      ContentTypeOfName(file.file_name), [object, key](std::size_t, httplib::DataSink& sink) {
        base::ObjectDecryptor decryptor(key, base::KeyType::Aes256, [&sink](std::string_view plain) {
          return sink.write(plain.data(), plain.size());
        });
        std::string buffer(kReadBytes, '\0');
        for (std::int64_t offset = 0;;) {
          const long got = object->Read(offset, buffer.data(), buffer.size());
          // A failed read, or a failed feed, returns false before done(). The response then stops
          // without its final chunk, so the client sees an incomplete transfer.
          if (got < 0) return false;
          if (got == 0) break;
          if (!decryptor.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return false;
          offset += got;
        }
        // The plain bytes already sent stay sent; leaving out done() is what marks the download as
        // cut off.
        if (!decryptor.Complete()) {
          base::WriteErrorLog("PublicFile", "a stored object did not decrypt whole");
          return false;
        }
        sink.done();
        return true;
      });
  // True means only that the headers and the provider are set up; decryption failures happen later
  // and are not reported here.
  return true;
}

}  // namespace vh::service
