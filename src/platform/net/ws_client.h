#pragma once
// A polled WebSocket client (ws and wss). The connection runs on the shared
// network worker; the game calls poll() once per frame, which brings the
// state up to date and moves received messages into the frame queue that
// next_packet() reads. Nothing here waits on the network.
//
// - wss is verified against the system's certificate store, host name
//   included; plain ws is only allowed to loopback addresses.
// - Received messages may be up to the inbound limit (4 MiB); a larger one
//   closes the connection with code 1009. While the queue of unread messages
//   holds the inbound limit, reading pauses until the game takes some.
// - A message over the outbound limit (256 KiB), or one that would make the
//   unsent data pass that limit, is refused by send_text().
// - While open, a ping goes out every ping interval (15 s).
// - Opening (name lookup, connection, handshakes) has a deadline of 8 s.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vg {

enum class WsState { Connecting, Open, Closing, Closed };
const char* ws_state_name(WsState state);

// What a polled WebSocket connection offers; WsClient is the real one, and
// tests script their own.
class WsTransport {
 public:
  virtual ~WsTransport() = default;
  virtual bool connect(const std::string& url, const std::vector<std::string>& headers = {}) = 0;
  virtual void poll() = 0;
  virtual WsState state() const = 0;
  virtual std::size_t available_packet_count() const = 0;
  virtual std::optional<std::string> next_packet() = 0;
  virtual bool send_text(std::string text) = 0;
  virtual void close(int code = 1000, std::string reason = {}) = 0;
  virtual int close_code() const = 0;
  virtual const std::string& close_reason() const = 0;
};

class WsClient final : public WsTransport {
 public:
  static constexpr std::size_t DEFAULT_INBOUND_LIMIT = 4u * 1024u * 1024u;
  static constexpr std::size_t DEFAULT_OUTBOUND_LIMIT = 256u * 1024u;
  static constexpr double DEFAULT_PING_INTERVAL_SECONDS = 15.0;
  static constexpr double OPEN_TIMEOUT_SECONDS = 8.0;
  static constexpr int CODE_NORMAL = 1000;
  static constexpr int CODE_TOO_BIG = 1009;

  struct Options {
    std::size_t inbound_limit = DEFAULT_INBOUND_LIMIT;
    std::size_t outbound_limit = DEFAULT_OUTBOUND_LIMIT;
    double ping_interval_seconds = DEFAULT_PING_INTERVAL_SECONDS;
    double open_timeout_seconds = OPEN_TIMEOUT_SECONDS;
  };

  WsClient();
  explicit WsClient(Options options);
  // Drops the connection without a closing handshake.
  ~WsClient() override;
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  // Starts connecting; false when the address is refused or a connection is
  // already under way (start_error() says why). `headers` are "Name: value".
  bool connect(const std::string& url, const std::vector<std::string>& headers = {}) override;
  // Brings the state and the frame queue up to date (main thread, every frame).
  void poll() override;
  WsState state() const override { return state_; }

  std::size_t available_packet_count() const override { return packets_.size(); }
  // The oldest received message, or nothing.
  std::optional<std::string> next_packet() override;

  // Queues a text message; false while not open or over the outbound limits.
  bool send_text(std::string text) override;
  // Starts the closing handshake (code 1000..4999, reason up to 123 bytes).
  void close(int code = CODE_NORMAL, std::string reason = {}) override;

  // The close code and reason of the other side, or of our own close once it
  // is done; -1 and "" while open or when the connection broke without one.
  int close_code() const override { return close_code_; }
  const std::string& close_reason() const override { return close_reason_; }
  // Why the connection failed or closed, for logs ("" while all is well).
  const std::string& error() const { return error_; }
  const std::string& start_error() const { return start_error_; }

  bool add_trusted_authority(const std::string& pem);
  const Options& options() const { return options_; }

  struct Shared;

 private:
  Options options_;
  std::vector<std::string> authorities_;
  std::shared_ptr<Shared> shared_;
  WsState state_ = WsState::Closed;
  std::deque<std::string> packets_;
  int close_code_ = -1;
  std::string close_reason_;
  std::string error_;
  std::string start_error_;
};

}  // namespace vg
