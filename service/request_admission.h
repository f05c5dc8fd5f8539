#pragma once

#include <httplib.h>

#include <string>
#include <vector>

namespace vh::service {

// Answers `status` and closes the connection: a body the request may still be sending is never
// read, and never taken for the next request.
void RefuseAndClose(httplib::Response& res, int status);

// For a pre-routing handler: refuses, before any body is read, a request whose method is not
// one of `methods` (404), or that carries a body on GET, HEAD or any method that takes none
// (400). Unhandled otherwise, for the routes to answer.
httplib::Server::HandlerResponse RefuseUnservedRequest(const httplib::Request& req,
                                                       httplib::Response& res,
                                                       const std::vector<std::string>& methods);

}  // namespace vh::service
