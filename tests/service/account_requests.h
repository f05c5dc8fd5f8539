/*
 * Builds the register and sign-in requests a client sends and posts them over HTTPS to a running
 * service process, and opens the service's own database so a test can check what a request left
 * behind. RegistrationForm and SignInForm hold defaults that a test overrides field by field.
 * Fields() turns a form into "name=value" entries, and Register and SignIn encode those as the
 * request body. SignIn signs with the form's own clock and password unless the test passes an
 * Authorization value of its own.
 */
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "protocol/endpoints.h"
#include "service/service_database.h"
#include "base/base64.h"
#include "base/digest.h"
#include "tests/service/https_client.h"
#include "tests/support/service_fixture.h"
#include "base/paths.h"
#include "web/form_encoding.h"
#include "web/signature.h"

namespace vh::test {

using protocol::kRegisterPath;
using protocol::kSignInPath;

// What a client sends to register; Fields() builds the form as the client does (free texts as
// Base64 of UTF-8).
struct RegistrationForm {
  std::string username = "ann@example.com";
  std::string surname = "Ann Éxample";
  std::string password = "p&ss w+rd%é";
  std::string pcname = "ann-laptop";
  // A default member initializer runs on each construction, so every form names a new folder GUID
  // unless it is copied from another form.
  std::string folderid = base::NewGuidText();
  std::string folderpath = "/home/ann/Desktop/My VaneHold";
  std::string mac = "AA-BB-CC-DD-EE-FF";
  std::string language = "English";

  web::FormFields Fields() const {
    // username and pwd go in as typed rather than as Base64, so the &, + and % in the default
    // password test how EncodeFormBody escapes the body.
    return {"username=" + username,
            "surname=" + base::Base64Encode(surname),
            "pwd=" + password,
            "pcname=" + base::Base64Encode(pcname),
            "folderid=" + folderid,
            "folderpath=" + base::Base64Encode(folderpath),
            "mac=" + mac,
            "language=" + language};
  }
};

// What a client sends to sign in, and the clock it signs with.
struct SignInForm {
  std::string username = "ann@example.com";
  std::string password = "p&ss w+rd%é";
  std::string pcname = "ann-laptop";
  std::string folderpath = "/home/ann/Desktop/My VaneHold";
  std::string folderid = base::NewGuidText();
  // when is read once, at construction, so Date() and Signature() agree on the same second however
  // late they are called. A test can set it to sign with a skewed clock.
  std::time_t when = std::time(nullptr);

  web::FormFields Fields() const {
    // There is no pwd field: the password reaches the service only through the signature.
    return {"username=" + username,
            "pcname=" + base::Base64Encode(pcname),
            "folderid=" + folderid,
            "folderpath=" + base::Base64Encode(folderpath),
            "mac=AA-BB-CC-DD-EE-FF",
            "language=English"};
  }
  std::string Date() const { return web::DateText(when); }
  std::string Signature() const {
    // The signature covers the username, the date text and the MD5 text of the password, so
    // changing when or password changes it.
    return web::RequestSignature(username, Date(), base::MD5Text(password));
  }
};

inline HttpsReply PostForm(const ServiceProcess& service, const std::string& path,
                           const std::string& body, const std::vector<std::string>& headers) {
  return HttpsPost(service.Url() + path, service.CertPath(), body, headers);
}

// Unsigned, as the client registers: both headers present and empty.
inline HttpsReply Register(const ServiceProcess& service, const RegistrationForm& form) {
  return PostForm(service, kRegisterPath, web::EncodeFormBody(form.Fields()),
                  {"date;", "Authorization;"});
}

inline HttpsReply SignIn(const ServiceProcess& service, const SignInForm& form,
                         const std::string& authorization) {
  // The date header carries the same text the default signature was built from. Passing another
  // authorization sends a bad signature with a valid date.
  return PostForm(service, kSignInPath, web::EncodeFormBody(form.Fields()),
                  {"date: " + form.Date(), "Authorization: " + authorization});
}
inline HttpsReply SignIn(const ServiceProcess& service, const SignInForm& form) {
  return SignIn(service, form, form.Signature());
}

// A connection of the test's own to the service's database (WAL: safe beside the running service).
inline std::unique_ptr<store::Database> OpenStateOf(const ServiceProcess& service) {
  return service::OpenServiceDatabase(service.DataDir());
}

inline std::int64_t CountRows(store::Database& db, const std::string& table) {
  // The table name is pasted into the SQL text, so callers pass fixed names such as "subfolders".
  return db.Query("SELECT count(*) AS n FROM " + table).AsInt("n");
}

}  // namespace vh::test
