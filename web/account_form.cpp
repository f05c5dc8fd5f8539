/*
 * Starts every account-signed form with the caller's account number as its signed field.
 */
#include "web/account_form.h"

#include "protocol/fields.h"

namespace vh::web {

OutgoingForm AccountForm(const Caller& caller) {
  OutgoingForm form;
  form.Signed(protocol::field::kUserId, std::to_string(caller.userid));
  return form;
}

}  // namespace vh::web
