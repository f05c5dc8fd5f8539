#include "index/referral_status.h"

#include <exception>

#include "index/table_reader.h"

namespace vh::index {

std::optional<std::vector<ReferralRow>> ParseReferralStatus(std::string_view bytes, std::string& error) {
  error.clear();
  try {
    pugi::xml_document xml;
    if (!LoadReplyDocument(bytes, xml, error)) return std::nullopt;
    std::vector<ReferralRow> rows;
    std::vector<std::string> refused;  // no number column: nothing is ever left out
    TableReader t(xml.document_element(), refused, error);
    if (!t.Read("referralstatus", rows, [](RowReader& r, std::size_t) {
          return std::optional(ReferralRow{r.Text("username"), r.Text("user_type"), r.Text("regtime")});
        }))
      return std::nullopt;
    return rows;
  } catch (const std::exception& e) {  // pugixml throws when it runs out of memory
    error = std::string("cannot read the reply: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace vh::index
