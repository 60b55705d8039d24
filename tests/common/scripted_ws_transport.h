#pragma once
// A WebSocket transport for tests of the match socket: every connection
// attempt gets a transport that shares one script, so a test can open,
// feed, close and refuse across reconnects. Frames wait in the script's
// inbound queue until the client reads them; what the client sends is kept.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/ws_client.h"

namespace vg::test {

struct WsScript {
  std::vector<std::string> urls;  // every connection attempt
  bool refuse_connect = false;
  bool open_at_once = true;
  bool outbound_full = false;
  WsState state = WsState::Closed;
  std::deque<std::string> inbound;
  std::vector<std::string> sent;
  std::vector<std::pair<int, std::string>> closes;  // closes the client asked for
  std::function<void()> on_take;                    // runs as each frame is taken (e.g. to move the clock)

  void push(const std::string& text) { inbound.push_back(text); }
};

class ScriptedWsTransport final : public WsTransport {
 public:
  explicit ScriptedWsTransport(std::shared_ptr<WsScript> script) : script_(std::move(script)) {}
  bool connect(const std::string& url, const std::vector<std::string>& = {}) override {
    script_->urls.push_back(url);
    if (script_->refuse_connect) return false;
    script_->state = script_->open_at_once ? WsState::Open : WsState::Connecting;
    return true;
  }
  void poll() override {}
  WsState state() const override { return script_->state; }
  std::size_t available_packet_count() const override { return script_->inbound.size(); }
  std::optional<std::string> next_packet() override {
    if (script_->inbound.empty()) return std::nullopt;
    std::string text = std::move(script_->inbound.front());
    script_->inbound.pop_front();
    if (script_->on_take) script_->on_take();
    return text;
  }
  bool send_text(std::string text) override {
    if (script_->state != WsState::Open || script_->outbound_full) return false;
    script_->sent.push_back(std::move(text));
    return true;
  }
  void close(int code, std::string reason) override {
    script_->closes.emplace_back(code, std::move(reason));
    script_->state = WsState::Closed;
  }
  int close_code() const override { return -1; }
  const std::string& close_reason() const override { return reason_; }

 private:
  std::shared_ptr<WsScript> script_;
  std::string reason_;
};

}  // namespace vg::test
