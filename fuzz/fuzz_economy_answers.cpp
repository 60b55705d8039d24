// The online client's economy answers: a guest identity with its profile
// installed and a few items (one equipped, one locked), then one economy
// request started by its own operation and answered by the fuzzer, with the
// loadout dirty and the reward barrier open or closed as the input says.
// Input: operation, flags, status, then the answer body.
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

// Serves both as the profile's own id and as the id in the server's profile, so the two sides
// agree on the device.
constexpr const char* DEVICE = "0123456789abcdef0123456789abcdef";

// Holds one request open until the fuzz target calls answer(). Nothing goes over a network, and a
// second request is refused while the first is open.
class HeldTransport final : public HttpTransport {
 public:
  bool request(std::string_view, const std::string&, const std::vector<std::string>&, std::string) override {
    if (busy_) return false;
    busy_ = true;
    return true;
  }
  bool is_idle() const override { return !busy_; }
  void cancel() override { busy_ = false; }
  void poll() override {}
  void set_timeout(double) override {}
  const std::string& start_error() const override { return error_; }
  // Does nothing when no request is open, so callers may answer without knowing whether the client
  // sent one. The busy flag is cleared before the callback, so the client can start its next
  // request from inside it.
  void answer(OnlineClient& client, HttpResponse response) {
    if (!busy_) return;
    busy_ = false;
    client._on_request_completed(response);
  }
  bool busy() const { return busy_; }

 private:
  bool busy_ = false;
  std::string error_;
};

HttpResponse answer_of(int status, std::string body) {
  HttpResponse r;
  r.result = HttpResult::Success;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Record item(const char* id) {
  return Record{{"id", id}, {"rarity", "rare"}, {"item_level", 12}, {"slot", "weapon"}, {"affixes", Record::array()}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  // Shared by all inputs in the process, so its time keeps growing by the advance below from one
  // input to the next.
  static ScriptedClock clock;
  // Three header bytes are required. An input of exactly three bytes is valid and gives an empty
  // answer body.
  if (size < 3) return 0;
  const auto& dir = fuzz::scratch_dir();
  // Must come before load(), or the profile saved by the previous input would be read back in.
  fuzz::clear_dir(dir);
  ProfileStore profile(clock, dir, [] { return std::string(DEVICE); });
  profile.load();
  for (const char* id : {"it-1", "it-2", "it-3"}) profile.add_item(item(id));

  auto transport = std::make_unique<HeldTransport>();
  // The transport is moved into the config and then into the client, so this borrowed pointer is
  // the way to reach it afterwards. It must not outlive the client.
  HeldTransport* held = transport.get();
  OnlineClient::Config config;
  config.base_url = "http://127.0.0.1:9";
  config.vault = std::make_unique<MemoryCredentialVault>();
  config.transport = std::move(transport);
  config.profile = &profile;
  OnlineClient client(clock, std::move(config));

  // Online as a guest whose profile holds the first two items.
  client.check_client_version();
  // The policy is built from the client's own constants, so a version bump needs no change here.
  held->answer(client, answer_of(200, dump_record(Record{{"policy",
                                                          {{"latest_client", OnlineClient::CLIENT_VERSION},
                                                           {"minimum_client", OnlineClient::CLIENT_VERSION},
                                                           {"protocol_version", OnlineClient::PROTOCOL_VERSION}}}})));
  // Gives the client a step in which to send its next request. The answer that follows is dropped
  // if none is open.
  client.update(0.0);
  // Lists it-1 and it-2 but not it-3, so the local profile and the server's copy differ by one
  // item.
  const Record server{{"device_id", DEVICE}, {"gold", 10}, {"inventory", Record{item("it-1"), item("it-2")}}};
  held->answer(client, answer_of(200, dump_record(Record{{"session", {{"token", "fuzz-token"}, {"expires_at", 0}}},
                                                         {"account", {{"account_id", "acc-f"}, {"kind", "guest"}}},
                                                         {"profile", server}})));
  client.update(0.0);

  const std::uint8_t op = data[0];
  const std::uint8_t flags = data[1];
  // With the top flag bit clear the status is 200. With it set, the third byte picks it: 204 gives
  // 404, and since a byte ends at 255 the range is 200 to 455.
  const int status = (flags & 0x80) ? 200 + data[2] % 400 : 200;
  if (flags & 1) profile.equip_item("it-2", 0);
  profile.set_economy_item_lock("it-3", "auction", "lst-1");
  if (flags & 2) client.begin_boss_reward_barrier("match-1");
  if (flags & 4) client.request_boss_reward_sync(Record{{"id", "receipt-1"}});
  // The install's own sync is answered first unless the fuzzer answers it.
  if ((op % 13) != 0 && held->busy())
    held->answer(client, answer_of(200, dump_record(Record{{"profile", server}, {"equipped_applied", true}})));
  clock.advance_ms(20000);
  // The remainder picks the operation, so 18 and 5 both cancel a listing. Zero starts nothing and
  // leaves whatever is already open to take the fuzzed answer.
  switch (op % 13) {
    case 0: break;  // the sync in flight
    case 1: client.fetch_economy_profile(); break;
    case 2: client.fetch_auction(); break;
    case 3: client.create_auction_listing("it-1", 5); break;
    case 4: client.buy_auction_listing("lst-9"); break;
    case 5: client.cancel_auction_listing("lst-1"); break;
    case 6: client.fetch_trades(); break;
    case 7: client.create_trade_offer("FEDCBA9876543210FEDCBA9876543210", "it-1", "x"); break;
    case 8: client.accept_trade_offer("trd-1"); break;
    case 9: client.cancel_trade_offer("trd-1"); break;
    case 10: client.request_gear_sale_preview("it-1"); break;
    case 11: client.sell_gear("it-1"); break;
    case 12: client.sync_economy("Wanderer"); break;
  }
  // The body starts after the header bytes. If the chosen operation sent no request and none was
  // open, this call has no effect.
  held->answer(client, answer_of(status, std::string(reinterpret_cast<const char*>(data + 3), size - 3)));
  // Runs whatever the fuzzed answer set off: up to three follow-up requests each get an empty
  // object with status 200.
  for (int i = 0; i < 3; ++i) {
    client.update(0.5);
    if (held->busy()) held->answer(client, answer_of(200, "{}"));
  }
  // Pending writes must finish here, because the next input clears and reuses the same folder.
  profile.wait_for_writes();
  return 0;
}
