// The online client's answer handling: an answer of any kind, transport
// result, status and body, for a request the client really started, after a
// valid version answer and (when the first byte's top bit is set) a sign-in.
// Input: kind index, status (two bytes), transport result, then the body.
#include <memory>

#include "fuzz_common.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_catalog.h"
#include "online/online_client.h"
#include "platform/core/clock.h"
#include "platform/net/http_client.h"
#include "platform/storage/credential_vault.h"

using namespace vg;

namespace {

// Takes every request and answers none by itself: the fuzzer answers.
class HeldTransport final : public HttpTransport {
 public:
  // Reports every request as started and then stays busy, so the client goes on waiting until
  // answer() delivers a response.
  bool request(std::string_view, const std::string&, const std::vector<std::string>&, std::string) override {
    busy_ = true;
    return true;
  }
  bool is_idle() const override { return !busy_; }
  void cancel() override { busy_ = false; }
  void poll() override {}
  void set_timeout(double) override {}
  const std::string& start_error() const override { return error_; }
  void answer(OnlineClient& client, const HttpResponse& response) {
    // The busy mark is dropped before the client hears the answer: completion may start another
    // request, which needs an idle transport and sets the mark again. Clearing it afterwards would
    // wipe that new mark.
    busy_ = false;
    client._on_request_completed(response);
  }

 private:
  bool busy_ = false;
  std::string error_;
};

HttpResponse ok_answer(const Record& body) {
  HttpResponse r;
  r.result = HttpResult::Success;
  r.status = 200;
  r.body = dump_record(body);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  static const bool catalogue = VornItemCatalog::load(VG_SOURCE_DIR);
  (void)catalogue;
  static ScriptedClock clock;
  // Four header bytes are read below; exactly four bytes is valid and gives an empty body.
  if (size < 4) return 0;
  const auto& dir = fuzz::scratch_dir();
  fuzz::clear_dir(dir);
  ProfileStore profile(clock, dir, [] { return std::string("0123456789abcdef0123456789abcdef"); });
  profile.load();

  auto transport = std::make_unique<HeldTransport>();
  // Ownership moves through the config into the client, so this plain pointer is taken first and
  // is good only while the client lives.
  HeldTransport* held = transport.get();
  OnlineClient::Config config;
  config.base_url = "http://127.0.0.1:9";
  config.vault = std::make_unique<MemoryCredentialVault>();
  config.transport = std::move(transport);
  config.profile = &profile;
  OnlineClient client(clock, std::move(config));

  const auto& kinds = OnlineClient::request_kinds();
  // The top bit is masked off because it separately chooses the sign-in: 0x83 picks index 3
  // (modulo the number of kinds) and also signs in.
  const auto& kind = kinds[(data[0] & 0x7f) % kinds.size()];
  HttpResponse response;
  // The two bytes are read high byte first and reduced to 0..599: 0x01 0x94 gives 404, while 0xFF
  // 0xFF (65535) gives 135.
  response.status = (data[1] << 8 | data[2]) % 600;
  response.result = (data[3] & 3) != 0 ? HttpResult::Success : static_cast<HttpResult>(1 + data[3] % 4);
  response.body.assign(reinterpret_cast<const char*>(data + 4), size - 4);

  if (std::string_view(kind.kind) != "version_check") {
    client.check_client_version();
    held->answer(client, ok_answer(Record{{"policy",
                                           {{"latest_client", OnlineClient::CLIENT_VERSION},
                                            {"minimum_client", OnlineClient::CLIENT_VERSION},
                                            {"protocol_version", OnlineClient::PROTOCOL_VERSION}}}}));
    if (data[0] & 0x80)
      client.account_store().store_auth_response(
          Record{{"token", "fuzz-token-0123456789abcdef"},
                 {"expires_at", clock.unix_ms() / 1000 + 3600},
                 {"account", {{"username", "fuzzer"}, {"profile_id", "0123456789abcdef0123456789abcdef"}}}});
    if (!client._start_request(kind.kind, kind.method, kind.path)) return 0;
  } else {
    // For this kind the fuzzed response is itself the answer to the version check, so no valid one
    // is sent ahead of it.
    client.check_client_version();
  }
  held->answer(client, response);
  client.update(0.016);
  // Writes must be finished before the profile goes away and the next input clears the same
  // directory.
  profile.wait_for_writes();
  return 0;
}
