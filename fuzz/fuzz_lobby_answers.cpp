// The online client's lobby answers: a body of any shape as the answer to
// the lobby list, a lobby creation or a join (the first byte chooses), with
// the socket the answer opens scripted.
#include <memory>

#include "fuzz_common.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/core/clock.h"
#include "platform/net/http_client.h"
#include "platform/storage/credential_vault.h"

using namespace vg;

namespace {

// Accepts the connection but stays in the connecting state and never delivers a packet. The fuzzed
// HTTP answer is thus the one source of outside data after the setup.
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

// Accepts every request, even while another is open, and sends nothing. The target supplies the
// answers by hand.
class HeldTransport final : public HttpTransport {
 public:
  bool request(std::string_view, const std::string&, const std::vector<std::string>&, std::string) override {
    busy_ = true;
    return true;
  }
  bool is_idle() const override { return !busy_; }
  void cancel() override { busy_ = false; }
  void poll() override {}
  void set_timeout(double) override {}
  const std::string& start_error() const override { return error_; }
  // Passes the body on without checking that a request is open, so the client's completion code
  // also sees answers it may not have asked for. The status is fixed at 200, which leaves the body
  // as the variable part.
  void answer(OnlineClient& client, std::string body) {
    busy_ = false;
    HttpResponse r;
    r.result = HttpResult::Success;
    r.status = 200;
    r.body = std::move(body);
    client._on_request_completed(r);
  }

 private:
  bool busy_ = false;
  std::string error_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  // Never advanced in this target, so the client sees time pass just through the steps given to
  // update().
  static ScriptedClock clock;
  if (size < 1) return 0;
  const auto& dir = fuzz::scratch_dir();
  fuzz::clear_dir(dir);
  ProfileStore profile(clock, dir, [] { return std::string("0123456789abcdef0123456789abcdef"); });
  profile.load();
  auto transport = std::make_unique<HeldTransport>();
  // Borrowed pointer, taken before ownership moves into the config. It stays usable as long as the
  // client lives.
  HeldTransport* held = transport.get();
  OnlineClient::Config config;
  config.base_url = "http://127.0.0.1:9";
  config.vault = std::make_unique<MemoryCredentialVault>();
  config.transport = std::move(transport);
  config.profile = &profile;
  config.socket_factory = [](const WsClient::Options&) -> std::unique_ptr<WsTransport> {
    return std::make_unique<NullSocket>();
  };
  OnlineClient client(clock, std::move(config));
  client.check_client_version();
  // The client is first walked through the version policy and then a guest session, with an update
  // between the two so it can send the second request.
  held->answer(client, dump_record(Record{{"policy", {{"latest_client", "0.23.0"}, {"minimum_client", "0.20.0"}, {"protocol_version", 3}}}}));
  client.update(0.016);
  held->answer(client, dump_record(Record{{"session", {{"token", "t"}, {"expires_at", 0}}},
                                          {"account", {{"account_id", "acc"}, {"kind", "guest"}}}}));
  switch (data[0] % 3) {
    case 0: client.refresh_lobbies(); break;
    // The selector byte also supplies the two numbers. For example, 7 leaves remainder 1 and calls
    // create_lobby with 7 and 1.
    case 1: client.create_lobby("Ash", data[0], data[0] >> 2); break;
    default: client.join_lobby("lob", "Ash", 0); break;
  }
  // Everything after the selector is the body, so a one-byte input gives an empty answer.
  held->answer(client, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  // Lets the client act on the answer over several frames, including any socket it opened, before
  // the URL is read and the lobby is left.
  for (int i = 0; i < 3; ++i) client.update(0.5);
  (void)client.match_socket_url();
  client.leave_lobby();
  return 0;
}
