#include "online/online_client.h"

namespace vg {

OnlineClient::OnlineClient(const Clock& clock) : clock_(clock), version_status_(make_status("checking", "")) {}

Record OnlineClient::make_status(const char* status, const std::string& message) {
  return Record{{"status", status},
                {"reachable", false},
                {"compatible", false},
                {"client_version", CLIENT_VERSION},
                {"client_build", CLIENT_BUILD},
                {"message", message}};
}

void OnlineClient::check_client_version() {
  if (version_answer_due_) return;  // one general request at a time
  version_status_ = make_status("checking", "");
  version_status_changed.emit(version_status_);
  version_answer_due_ = true;
}

void OnlineClient::update(double) {
  if (version_answer_due_) {
    version_answer_due_ = false;
    // No channel to the service exists in this build: the request cannot be sent.
    version_status_ = make_status("offline", OFFLINE_MESSAGE);
    version_status_["checked_at_ms"] = clock_.unix_ms();
    version_status_changed.emit(version_status_);
  }
}

}  // namespace vg
