#include "service/s3_server.h"

#include <cstdint>
#include <ctime>
#include <exception>
#include <optional>

#include "service/s3_auth.h"
#include "service/s3_xml.h"
#include "objectstore/s3_signature.h"
#include "base/error_log.h"

namespace vh::service {
namespace {

// Every path: keys may hold any byte, new lines included.
constexpr const char* kAnyPath = "/[\\s\\S]*";
// A refused request's body up to this size is read and dropped, so that the client, still
// sending, reads the refusal and the connection stays usable; a larger one closes it.
constexpr std::size_t kDrainableBodyBytes = 1 << 20;

// What the request log says of the request being answered on this thread.
struct RequestNote {
  std::string bucket = "-";
  std::string key = "-";
  std::string account = "-";
  std::string refusal;  // the S3 error code, when refused
};
thread_local RequestNote note;

}  // namespace

void LogS3Request(const httplib::Request& req, const httplib::Response& res) {
  std::string line = req.method + " bucket=" + note.bucket + " key=" + note.key +
                     " account=" + note.account + " status=" + std::to_string(res.status);
  if (!note.refusal.empty()) line += " (" + note.refusal + ")";
  base::WriteInfoLog("S3", line);
  note = {};
}

namespace {

void SendAuthRefusal(const httplib::Request& req, httplib::Response& res, S3AuthVerdict verdict) {
  switch (verdict) {
    case S3AuthVerdict::Anonymous:
      return SendS3Error(req, res, 403, "AccessDenied", "Anonymous requests are not accepted");
    case S3AuthVerdict::UnknownKey:
      return SendS3Error(req, res, 403, "InvalidAccessKeyId", "The access key does not exist");
    case S3AuthVerdict::BadSignature:
      return SendS3Error(req, res, 403, "SignatureDoesNotMatch",
                         "The request signature does not match the one calculated");
    case S3AuthVerdict::MissingDate:
      return SendS3Error(req, res, 403, "AccessDenied",
                         "A valid Date or x-amz-date header is required");
    case S3AuthVerdict::Skewed:
      return SendS3Error(
          req, res, 403, "RequestTimeTooSkewed",
          "The difference between the request time and the service time is too large");
    case S3AuthVerdict::Accepted:
      return;
  }
}

// The checks every request passes before anything else: signature, date and a well-formed
// target. Nothing when refused (the reply is in `res`).
std::optional<S3Call> Admit(const httplib::Request& req, httplib::Response& res,
                            S3Context& context) {
  note = {};
  auto target = ParseS3Target(req.target);
  if (target) {
    note.bucket = target->bucket.empty() ? "-" : LoggableKey(target->bucket);
    note.key = target->key.empty() ? "-" : LoggableKey(target->key);
  }
  const S3Auth auth = VerifyS3Request(context.db, req, std::time(nullptr));
  if (auth.verdict != S3AuthVerdict::Accepted) {
    SendAuthRefusal(req, res, auth.verdict);
    return std::nullopt;
  }
  note.account = std::to_string(auth.signer->id);
  if (!target) {
    SendS3Error(req, res, 400, "InvalidURI", "The path could not be read");
    return std::nullopt;
  }
  if (!target->bucket.empty() && !ValidBucketName(target->bucket)) {
    SendS3Error(req, res, 400, "InvalidBucketName", "The bucket name is not valid");
    return std::nullopt;
  }
  if (target->key.size() > kMaxS3KeyBytes) {
    SendS3Error(req, res, 400, "KeyTooLongError", "The key is too long");
    return std::nullopt;
  }
  return S3Call{req, res, context, *auth.signer, std::move(*target), std::nullopt, false};
}

// Query parameters that select a sub-resource (acl, uploads, location, ...), as signed.
std::string SubresourceOf(const S3Target& target) {
  return objectstore::CanonicalResource(target.raw_path, target.raw_query)
      .substr(target.raw_path.size());
}

void SendNotImplemented(S3Call& call) {
  SendS3Error(call, 501, "NotImplemented", "This request is not supported by this object store");
}

void DispatchService(S3Call& call) {
  if (call.req.method == "GET" || call.req.method == "HEAD") return ListBuckets(call);
  SendS3Error(call, 405, "MethodNotAllowed", "The method is not allowed here");
}

void DispatchBucket(S3Call& call) {
  const std::string subresource = SubresourceOf(call.target);
  const std::string& method = call.req.method;
  if (subresource == "?location" && method == "GET") return BucketLocation(call);
  if (!subresource.empty() || method == "POST") return SendNotImplemented(call);
  if (method == "GET") return ListObjects(call);
  if (method == "HEAD") return HeadBucket(call);
  if (method == "PUT") return CreateBucket(call);
  if (method == "DELETE") return DeleteBucket(call);
  SendS3Error(call, 405, "MethodNotAllowed", "The method is not allowed here");
}

void DispatchObject(S3Call& call, const httplib::ContentReader* reader) {
  const std::string& method = call.req.method;
  if (!SubresourceOf(call.target).empty() || method == "POST") return SendNotImplemented(call);
  if (method == "GET" || method == "HEAD") return GetObject(call);
  if (method == "DELETE") return DeleteObject(call);
  if (method != "PUT" || reader == nullptr)
    return SendS3Error(call, 405, "MethodNotAllowed", "The method is not allowed here");
  if (!AdmitObjectWrite(call)) return;
  if (call.copy_source) return CopyObject(call);
  PutObject(call, *reader);
}

void DisposeOfBody(const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader) {
  const bool chunked = req.has_header("Transfer-Encoding");
  const auto declared = req.get_header_value<std::uint64_t>("Content-Length");  // 0 when absent
  if (!chunked && declared == 0) return;
  if (!chunked && declared <= kDrainableBodyBytes) {
    reader([](const char*, std::size_t) { return true; });
  } else {
    res.set_header("Connection", "close");
  }
}

void Handle(S3Context& context, const httplib::Request& req, httplib::Response& res,
            const httplib::ContentReader* reader) {
  bool body_read = false;
  bool failed = false;
  try {
    if (auto call = Admit(req, res, context)) {
      if (call->target.bucket.empty())
        DispatchService(*call);
      else if (call->target.key.empty())
        DispatchBucket(*call);
      else
        DispatchObject(*call, reader);
      body_read = call->body_read;
    }
  } catch (const std::exception&) {  // the database could not be read or written in time
    failed = true;
    SendS3Error(req, res, 500, "InternalError", "The service could not complete the request");
  }
  if (reader == nullptr || body_read) return;
  // Where the body stands after a failure is unknown: only closing is safe.
  if (failed)
    res.set_header("Connection", "close");
  else
    DisposeOfBody(req, res, *reader);
}

}  // namespace

void SendS3Error(const httplib::Request& req, httplib::Response& res, int status,
                 std::string_view code, std::string_view message) {
  res.status = status;
  res.set_content(S3ErrorXml(code, message, req.target.substr(0, req.target.find('?'))),
                  kXmlContentType);
  note.refusal = std::string(code);
}

void SendXml(httplib::Response& res, const std::string& body) {
  res.status = 200;
  res.set_content(body, kXmlContentType);
}

void AddS3Endpoints(httplib::Server& server, S3Context& context) {
  using Reader = httplib::ContentReader;
  httplib::Server::Handler plain = [&context](const httplib::Request& req, httplib::Response& res) {
    Handle(context, req, res, nullptr);
  };
  httplib::Server::HandlerWithContentReader with_body =
      [&context](const httplib::Request& req, httplib::Response& res, const Reader& reader) {
        Handle(context, req, res, &reader);
      };
  server.Get(kAnyPath, plain);  // HEAD as well
  server.Delete(kAnyPath, plain);
  server.Delete(kAnyPath, with_body);
  server.Put(kAnyPath, with_body);
  server.Post(kAnyPath, with_body);

  // A client that waits for "100 Continue" learns of a refusal before it sends the body.
  server.set_expect_100_continue_handler(
      [&context](const httplib::Request& req, httplib::Response& res) {
        try {
          auto call = Admit(req, res, context);
          const bool object_write = call && req.method == "PUT" && !call->target.key.empty();
          if (call && (!object_write || AdmitObjectWrite(*call))) return 100;
        } catch (const std::exception&) {
          SendS3Error(req, res, 500, "InternalError", "The service could not complete the request");
        }
        // cpp-httplib sends this reply without its length and then reads on as if the body had
        // followed: the length is given here, and the client is told to close (it then never sends
        // the body it held back).
        res.set_header("Content-Length", std::to_string(res.body.size()));
        res.set_header("Connection", "close");
        return res.status;
      });
}

}  // namespace vh::service
