#pragma once

#include <httplib.h>

#include "service/s3_requests.h"

namespace vh::service {

// The object store's S3 subset (signature version 2, path style) on `server`: every request is
// authenticated, authorised, answered in S3's XML and logged in one line (method, bucket, key,
// account, status; never a header value or a body).
void AddS3Endpoints(httplib::Server& server, S3Context& context);

// The request log's line for a request of the object store.
void LogS3Request(const httplib::Request& req, const httplib::Response& res);

}  // namespace vh::service
