#pragma once

#include <httplib.h>

#include "service/endpoint.h"

namespace vh::service {

// One function per endpoint family, each in its own file; the server calls every one of them.
// A new family is a new file and one line here and in the server's list.
void AddConnectivityEndpoints(httplib::Server& server, ServiceContext& context);
void AddRegistrationEndpoints(httplib::Server& server, ServiceContext& context);
void AddSignInEndpoints(httplib::Server& server, ServiceContext& context);
void AddIndexEndpoints(httplib::Server& server, ServiceContext& context);
void AddReportEndpoints(httplib::Server& server, ServiceContext& context);
void AddFileEndpoints(httplib::Server& server, ServiceContext& context);
void AddFolderEndpoints(httplib::Server& server, ServiceContext& context);
void AddFileNameEndpoints(httplib::Server& server, ServiceContext& context);
void AddBackupFolderEndpoints(httplib::Server& server, ServiceContext& context);
void AddHistoryEndpoints(httplib::Server& server, ServiceContext& context);
void AddContactEndpoints(httplib::Server& server, ServiceContext& context);
void AddLinkEndpoints(httplib::Server& server, ServiceContext& context);
// GET "/file/<token>": the public page of a link, and its files.
void AddPublicFilePages(httplib::Server& server, ServiceContext& context);
void AddReferralEndpoints(httplib::Server& server, ServiceContext& context);
void AddShareEndpoints(httplib::Server& server, ServiceContext& context);
// The site's pages that need no sign-in (GET): shared folders' public pages, the outbox.
void AddPublicPages(httplib::Server& server, ServiceContext& context);

}  // namespace vh::service
