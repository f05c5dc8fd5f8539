#include "protocol/endpoints.h"
#include "protocol/replies.h"
#include "service/endpoints.h"

namespace vh::service {

void AddConnectivityEndpoints(httplib::Server& server, ServiceContext&) {
  // The client's probes send no fields and no signature; any answer "1" means "up".
  AddProbeEndpoint(server, protocol::kTestConnectPath, protocol::kProbeAnswer);
}

}  // namespace vh::service
