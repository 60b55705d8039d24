// The online client's match socket dispatcher: frames of any shape read by
// the per-frame poll of a client in a lobby (and, when the first byte's top
// bit is set, in a running match with a partner). Frames are split at 0xFF
// bytes, which never occur in UTF-8 text.
#include <deque>
#include <memory>

#include "fuzz_common.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/core/clock.h"
#include "platform/net/http_client.h"
#include "platform/storage/credential_vault.h"

using namespace vg;

namespace {

// Used for the profile, the server's profile and the host of the scripted match, so the client
// finds itself as the host in seat 0.
const std::string DEVICE = "0123456789abcdef0123456789abcdef";

// State shared between the fuzz target and the transport that the client owns. The target can
// queue frames after the client has taken the socket.
struct Script {
  std::deque<std::string> inbound;
  WsState state = WsState::Open;
};

// Plays the queued frames back to the client and drops what it sends. Connecting marks the script
// open and closing marks it closed, but neither touches the queue.
class FeedTransport final : public WsTransport {
 public:
  explicit FeedTransport(std::shared_ptr<Script> s) : s_(std::move(s)) {}
  bool connect(const std::string&, const std::vector<std::string>&) override {
    s_->state = WsState::Open;
    return true;
  }
  void poll() override {}
  WsState state() const override { return s_->state; }
  std::size_t available_packet_count() const override { return s_->inbound.size(); }
  std::optional<std::string> next_packet() override {
    if (s_->inbound.empty()) return std::nullopt;
    // The text has to be moved out before pop_front destroys the element.
    std::string t = std::move(s_->inbound.front());
    s_->inbound.pop_front();
    return t;
  }
  bool send_text(std::string) override { return true; }
  void close(int, std::string) override { s_->state = WsState::Closed; }
  int close_code() const override { return -1; }
  const std::string& close_reason() const override { return reason_; }

 private:
  std::shared_ptr<Script> s_;
  std::string reason_;
};

// Takes every request and answers through the dispatcher directly.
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
  // The busy flag is cleared before the callback so the client finds the transport idle if it
  // sends another request from there.
  void answer(OnlineClient& client, const Record& body) {
    busy_ = false;
    HttpResponse r;
    r.result = HttpResult::Success;
    r.status = 200;
    r.body = dump_record(body);
    client._on_request_completed(r);
  }

 private:
  bool busy_ = false;
  std::string error_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  static ScriptedClock clock;
  if (size < 1) return 0;
  const auto& dir = fuzz::scratch_dir();
  fuzz::clear_dir(dir);
  ProfileStore profile(clock, dir, [] { return DEVICE; });
  profile.load();
  auto script = std::make_shared<Script>();
  auto transport = std::make_unique<HeldTransport>();
  HeldTransport* held = transport.get();
  OnlineClient::Config config;
  config.base_url = "http://127.0.0.1:9";
  config.vault = std::make_unique<MemoryCredentialVault>();
  config.transport = std::move(transport);
  config.profile = &profile;
  // The factory holds its own reference to the script, so every socket the client opens, a
  // reconnect included, reads the same queue.
  config.socket_factory = [script](const WsClient::Options&) -> std::unique_ptr<WsTransport> {
    return std::make_unique<FeedTransport>(script);
  };
  OnlineClient client(clock, std::move(config));
  client.check_client_version();
  held->answer(client, Record{{"policy", {{"latest_client", "0.23.0"}, {"minimum_client", "0.20.0"}, {"protocol_version", 3}}}});
  client.update(0.016);
  // The account and profile must be in place before the lobby is created, so this order of answers
  // matters.
  held->answer(client, Record{{"session", {{"token", "t"}, {"expires_at", 0}}},
                              {"account", {{"account_id", "acc"}, {"kind", "guest"}}},
                              {"profile", {{"device_id", DEVICE}}}});
  client.create_lobby("Ash", 0);
  // Supplies the lobby id and the socket token that go with a joined lobby, which is the state the
  // frames are meant to meet.
  held->answer(client, Record{{"lobby", {{"id", "lob-1"}, {"code", "C"}, {"capacity", 2}}}, {"ws_token", "tok"}});
  if (data[0] & 0x80) {
    // Queued ahead of the fuzzed frames, so they arrive after the start message. A first byte of
    // 0x80 takes this path and 0x01 does not.
    script->inbound.push_back(dump_record(Record{
        {"type", "start"}, {"match_id", "m-1"}, {"host_device_id", DEVICE}, {"seed", 1},
        {"players", Record::array({Record{{"device_id", DEVICE}, {"seat", 0}}, Record{{"device_id", "partner"}, {"seat", 1}}})}}));
  }
  std::string frame;
  for (std::size_t i = 1; i < size; ++i) {
    // After the selector, the bytes 41 FF 42 give the two frames "A" and "B". Two separators in a
    // row give an empty frame, which is a case worth feeding too.
    if (data[i] == 0xFF) {
      script->inbound.push_back(std::move(frame));
      // A moved-from string has unspecified contents, so it is cleared before the next frame is
      // collected.
      frame.clear();
    } else {
      frame.push_back(static_cast<char>(data[i]));
    }
  }
  // The last frame has no separator after it. It is queued even when empty, so the loop below runs
  // at least once.
  script->inbound.push_back(std::move(frame));
  // Stops as soon as the queue is drained and after four updates at the latest, so a client that
  // no longer reads its socket cannot stall the run.
  for (int i = 0; i < 4 && !script->inbound.empty(); ++i) client.update(0.016);
  // Sent after the frames, so the outgoing path runs on whatever state they left behind.
  client.send_input({1, 0}, {1, 1}, 10);
  client.leave_lobby();
  return 0;
}
