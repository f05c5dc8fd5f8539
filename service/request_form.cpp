/*
 * Holds a form's decoded fields in their order along with the raw body. Parse fails when decoding
 * fails, and the copies made by WithoutRepeatsOf and Without keep the full original body while
 * dropping fields.
 */
#include "service/request_form.h"

#include <set>

namespace vh::service {

std::optional<RequestForm> RequestForm::Parse(std::string_view body) {
  RequestForm form;
  if (!web::DecodeFormBody(body, form.fields_)) return std::nullopt;
  form.body_ = std::string(body);
  return form;
}

// Gives nothing both for an absent name and for a repeated one, so callers use Has or
// HasRepeatedField to tell the two apart.
std::optional<std::string> RequestForm::Single(std::string_view name) const {
  const web::FormField* found = nullptr;
  for (const auto& field : fields_) {
    if (field.name != name) continue;
    if (found != nullptr) return std::nullopt;
    found = &field;
  }
  if (found == nullptr) return std::nullopt;
  return found->value;
}

bool RequestForm::Has(std::string_view name) const {
  for (const auto& field : fields_) {
    if (field.name == name) return true;
  }
  return false;
}

bool RequestForm::HasRepeatedField() const {
  std::set<std::string_view> names;
  for (const auto& field : fields_) {
    if (!names.insert(field.name).second) return true;
  }
  return false;
}

// Equal repeats collapse to the first one, which stays in place: a=1&b=2&a=1 keeps a=1&b=2.
// Differing values, as in a=1&a=2, give nothing.
std::optional<RequestForm> RequestForm::WithoutRepeatsOf(std::string_view name) const {
  RequestForm form;
  form.body_ = body_;
  const web::FormField* first = nullptr;
  for (const auto& field : fields_) {
    if (field.name == name) {
      if (first != nullptr) {
        if (field.value != first->value) return std::nullopt;
        continue;
      }
      first = &field;
    }
    form.fields_.push_back(field);
  }
  return form;
}

// Drops every field of that name, yet body_ still holds the full original text.
RequestForm RequestForm::Without(std::string_view name) const {
  RequestForm form;
  form.body_ = body_;
  for (const auto& field : fields_)
    if (field.name != name) form.fields_.push_back(field);
  return form;
}

}  // namespace vh::service
