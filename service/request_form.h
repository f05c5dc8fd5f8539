#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/form_encoding.h"

namespace vh::service {

// The decoded fields of one request body, in the order they came.
class RequestForm {
 public:
  // Nothing when the body holds a malformed "%" escape.
  static std::optional<RequestForm> Parse(std::string_view body);

  // The body as it was sent.
  const std::string& Body() const { return body_; }

  // The value of a field given exactly once; nothing when it is missing or repeated, so a
  // second value can never override the one that was checked.
  std::optional<std::string> Single(std::string_view name) const;
  bool Has(std::string_view name) const;
  // True when any field name occurs more than once.
  bool HasRepeatedField() const;
  // The form with the later copies of `name` dropped, when every copy has the same value (a
  // request that carries a field twice by its design); nothing when two values differ. The body
  // stays the one sent.
  std::optional<RequestForm> WithoutRepeatsOf(std::string_view name) const;
  // The form without any field `name`; the body stays the one sent.
  RequestForm Without(std::string_view name) const;

 private:
  std::string body_;
  std::vector<web::FormField> fields_;
};

}  // namespace vh::service
