// The party channel's answers: a body of any shape as the answer to a status
// poll or an action (the first byte chooses the kind and the status), with
// the socket an assignment opens going nowhere.
#include <memory>

#include "fuzz_common.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/core/clock.h"
#include "platform/net/http_client.h"
#include "platform/storage/credential_vault.h"

using namespace vg;

namespace {

// A socket that accepts the connect call but stays in Connecting for good: it yields no packets
// and refuses every send, so the client never gets past the opening stage.
class NullSocket final : public WsTransport {
 public:
  bool connect(const std::string&, const std::vector<std::string>&) override { return true; }
  void poll() override {}
  WsState state() const override { return WsState::Connecting; }
  std::size_t available_packet_count() const override { return 0; }
  std::optional<std::string> next_packet() override { return std::nullopt; }
  bool send_text(std::string) override { return false; }
  void close(int, std::string) override {}
  int close_code() const override { return -1; }
  const std::string& close_reason() const override { return reason_; }

 private:
  std::string reason_;
};

// Drops each request while reporting it as started, and is idle at all times. No answer comes back
// through it; the fuzzed ones are handed straight to the party channel below.
class SilentTransport final : public HttpTransport {
 public:
  bool request(std::string_view, const std::string&, const std::vector<std::string>&, std::string) override { return true; }
  bool is_idle() const override { return true; }
  void cancel() override {}
  void poll() override {}
  void set_timeout(double) override {}
  const std::string& start_error() const override { return error_; }

 private:
  std::string error_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  static ScriptedClock clock;
  // One byte is enough: it selects the kind and status, and the body is then empty.
  if (size < 1) return 0;
  const auto& dir = fuzz::scratch_dir();
  fuzz::clear_dir(dir);
  ProfileStore profile(clock, dir, [] { return std::string("0123456789abcdef0123456789abcdef"); });
  profile.load();
  OnlineClient::Config config;
  config.base_url = "http://127.0.0.1:9";
  config.vault = std::make_unique<MemoryCredentialVault>();
  config.transport = std::make_unique<SilentTransport>();
  // The party channel gets a transport of its own from this factory, separate from the one the
  // client's other requests use.
  config.party_transport_factory = [] { return std::make_unique<SilentTransport>(); };
  config.profile = &profile;
  config.socket_factory = [](const WsClient::Options&) -> std::unique_ptr<WsTransport> {
    return std::make_unique<NullSocket>();
  };
  OnlineClient client(clock, std::move(config));
  static const char* const kinds[] = {"status", "invite", "respond", "start", "return", "abandon", "leave"};
  // 200 fills half of the table, so that bodies often arrive as successful answers.
  static const int statuses[] = {200, 200, 200, 403, 404, 500};
  const char* kind = kinds[data[0] % 7];
  HttpResponse response;
  response.result = HttpResult::Success;
  // Kind and status come from the same byte, the status from its upper five bits: 0x1A (26) gives
  // 26 % 7 = 5, "abandon", and 26 >> 3 = 3, status 403.
  response.status = statuses[(data[0] >> 3) % 6];
  response.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  PartyChannel& channel = client.party_channel();
  // Twice: the second answer meets the state the first one left.
  for (int i = 0; i < 2; ++i) {
    // The epoch and both generations are read again on each pass, so the second answer carries the
    // values as they stand after the first one and the update.
    channel._on_party_request_completed(response, kind, client.party_epoch(), profile.economy_identity_generation(),
                                        client.account_store().session_generation());
    client.update(0.5);
  }
  (void)client.abandon_party_expedition();
  client.leave_lobby();
  return 0;
}
