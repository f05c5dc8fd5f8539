#pragma once

#include "web/service_call.h"

namespace vh::web {

// A form whose first field is the account number, signed: the start of every request that the
// account alone signs (contacts, links, referral).
OutgoingForm AccountForm(const Caller& caller);

}  // namespace vh::web
