/*
 * Pre-routing checks that turn a request away before its body is read, either for a method outside
 * the served list or for a body on a method that takes none. Each refusal closes the connection.
 */
#include "service/request_admission.h"

#include <algorithm>

namespace vh::service {
namespace {

bool HasBody(const httplib::Request& req) {
  // Any Transfer-Encoding header counts as a body. Content-Length counts unless its text is
  // exactly "0", so "00" counts too.
  return req.has_header("Transfer-Encoding") ||
         (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

}  // namespace

void RefuseAndClose(httplib::Response& res, int status) {
  res.status = status;
  res.set_header("Connection", "close");
}

httplib::Server::HandlerResponse RefuseUnservedRequest(const httplib::Request& req,
                                                       httplib::Response& res,
                                                       const std::vector<std::string>& methods) {
  using Result = httplib::Server::HandlerResponse;
  if (std::find(methods.begin(), methods.end(), req.method) == methods.end()) {
    RefuseAndClose(res, 404);
    return Result::Handled;
  }
  // Only POST, PUT and DELETE may carry a body.
  const bool takes_body = req.method == "POST" || req.method == "PUT" || req.method == "DELETE";
  if (!takes_body && HasBody(req)) {
    RefuseAndClose(res, 400);
    return Result::Handled;
  }
  return Result::Unhandled;
}

}  // namespace vh::service
