// The network clients of the browser build: HTTP through the page's fetch,
// WebSocket through the page's WebSocket. The page does the waiting; poll()
// picks up what arrived, so nothing blocks a frame, as on the desktop.
// The same address rules hold (parse_allowed_url: plain traffic only to
// loopback hosts); the browser checks certificates itself.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "platform/net/ws_client.h"

// The JavaScript half keeps each request and socket under a number.
EM_JS(void, vg_net_http_start, (int id, const char* method, const char* url, const char* headers, const char* body,
                                int body_len, int timeout_ms, int max_body), {
  var net = Module.vgNet || (Module.vgNet = {http: {}, ws: {}});
  var slot = {done: false, result: 0, status: 0, headers: '', body: null, error: ''};
  net.http[id] = slot;
  var init = {method: UTF8ToString(method), headers: {}, cache: 'no-store', credentials: 'same-origin'};
  UTF8ToString(headers).split('\n').forEach(function(line) {
    // Splitting at the first colon keeps later colons in the value. The empty piece after the last
    // newline has no colon and is skipped. A name given twice in the same spelling keeps its last
    // value.
    var colon = line.indexOf(':');
    if (colon > 0) {
      try { init.headers[line.substring(0, colon)] = line.substring(colon + 1).trimStart(); } catch (e) {}
    }
  });
  if (body_len > 0 || init.method === 'POST' || init.method === 'PUT' || init.method === 'PATCH')
    init.body = HEAPU8.slice(body, body + body_len);
  var abort = new AbortController();
  init.signal = abort.signal;
  var timedOut = false;
  var timer = setTimeout(function() { timedOut = true; abort.abort(); }, timeout_ms);
  slot.abort = function() { clearTimeout(timer); abort.abort(); };
  // results: 0 success, 1 cannot connect, 3 connection error, 5 body too large, 6 timeout
  var finish = function(result, error) {
    // The timer is stopped so that it cannot abort a request that already has its result.
    clearTimeout(timer);
    slot.done = true;
    slot.result = result;
    slot.error = error || '';
  };
  fetch(UTF8ToString(url), init).then(function(response) {
    // Stored as soon as the headers arrive, because the catch handler uses it to tell a lost
    // connection (3) from one that was never made (1).
    slot.status = response.status;
    var lines = [];
    response.headers.forEach(function(value, name) { lines.push(name + ': ' + value); });
    slot.headers = lines.join('\n');
    // A declared length over the limit ends the request before the body is read. A missing length
    // counts as 0 and leaves the decision to the check on the real size.
    var length = Number(response.headers.get('content-length') || 0);
    if (length > max_body) { abort.abort(); finish(5, 'answer too large'); return; }
    return response.arrayBuffer().then(function(buffer) {
      // Needed besides the check above, since content-length may be absent or give the compressed
      // size.
      if (buffer.byteLength > max_body) { finish(5, 'answer too large'); return; }
      slot.body = new Uint8Array(buffer);
      finish(0, '');
    });
  }).catch(function(e) {
    // A result that is already recorded stands; a later failure must not replace it.
    if (slot.done) return;
    // A timeout reaches this handler as an ordinary abort, so only the flag set by the timer can
    // tell it from other failures.
    if (timedOut) finish(6, 'timed out');
    else finish(slot.status ? 3 : 1, String(e && e.message || e));
  });
});

// -1 while in flight, else the result code; fills the sizes of what arrived.
EM_JS(int, vg_net_http_state, (int id, int* header_len, int* body_len, int* status), {
  var slot = Module.vgNet && Module.vgNet.http[id];
  if (!slot) return 3;
  if (!slot.done) return -1;
  HEAP32[header_len >> 2] = lengthBytesUTF8(slot.headers + '\n' + slot.error);
  HEAP32[body_len >> 2] = slot.body ? slot.body.length : 0;
  HEAP32[status >> 2] = slot.status;
  return slot.result;
});

// Copies headers and error ("headers\nerror") and the body out, and forgets the request.
EM_JS(void, vg_net_http_take, (int id, char* text, int text_size, char* body), {
  var slot = Module.vgNet && Module.vgNet.http[id];
  if (!slot) return;
  stringToUTF8(slot.headers + '\n' + slot.error, text, text_size);
  if (slot.body) HEAPU8.set(slot.body, body);
  delete Module.vgNet.http[id];
});

// The handlers of the fetch keep their own reference to the slot. After the delete they write into
// an object that the table no longer holds, so a cancelled request never reports a result.
EM_JS(void, vg_net_http_cancel, (int id), {
  var slot = Module.vgNet && Module.vgNet.http[id];
  if (!slot) return;
  if (slot.abort) slot.abort();
  delete Module.vgNet.http[id];
});

// The slot's state moves from 0 to 1 on opening, to 2 when our side closes, and ends at 3. A code
// of -1 means that no close code was received.
EM_JS(void, vg_net_ws_open, (int id, const char* url, int inbound_limit, int open_timeout_ms), {
  var net = Module.vgNet || (Module.vgNet = {http: {}, ws: {}});
  var slot = {state: 0, inbound: [], code: -1, reason: '', error: ''};
  net.ws[id] = slot;
  var socket;
  try {
    socket = new WebSocket(UTF8ToString(url));
  } catch (e) {
    // The constructor throws on an address it rejects. The slot stays in the table as closed, so
    // the next poll finds the error text the same way as for any other failure.
    slot.state = 3;
    slot.error = String(e && e.message || e);
    return;
  }
  slot.socket = socket;
  var timer = setTimeout(function() {
    // State 3 is set before closing, so a late onopen finds a state other than 0 and cannot revive
    // the socket. The close event that follows keeps this error text.
    if (slot.state === 0) { slot.error = 'opening timed out'; slot.state = 3; try { socket.close(); } catch (e) {} }
  }, open_timeout_ms);
  socket.onopen = function() { clearTimeout(timer); if (slot.state === 0) slot.state = 1; };
  socket.onmessage = function(event) {
    // Only text messages are taken; binary ones are dropped.
    if (typeof event.data !== 'string') return;
    // The limit counts UTF-8 bytes, not the string's length: "é" has length 1 but counts as 2.
    if (lengthBytesUTF8(event.data) > inbound_limit) {
      slot.error = 'message too big';
      try { socket.close(1009, 'message too big'); } catch (e) {}
      return;
    }
    slot.inbound.push(event.data);
  };
  socket.onerror = function() { if (!slot.error) slot.error = 'the connection failed'; };
  socket.onclose = function(event) {
    clearTimeout(timer);
    // The queue of received messages is left alone, so they can still be fetched after the close.
    slot.state = 3;
    // 1005 and 1006 never travel in a close frame; the browser uses them for "no code given" and
    // "ended abnormally". The code then stays -1, and an earlier, more exact error text is kept.
    if (event.code !== 1005 && event.code !== 1006) { slot.code = event.code; slot.reason = event.reason || ''; }
    else if (!slot.error) slot.error = 'the connection broke';
  };
});

// 0 connecting, 1 open, 2 closing, 3 closed.
EM_JS(int, vg_net_ws_state, (int id), {
  var slot = Module.vgNet && Module.vgNet.ws[id];
  return slot ? slot.state : 3;
});

// Bytes accepted by send() that the browser has not yet passed to the network; WsClient::send_text
// holds them against its limit.
EM_JS(int, vg_net_ws_buffered, (int id), {
  var slot = Module.vgNet && Module.vgNet.ws[id];
  return slot && slot.socket ? slot.socket.bufferedAmount : 0;
});

// The oldest message as new memory (the caller frees it), or 0.
EM_JS(char*, vg_net_ws_next, (int id), {
  var slot = Module.vgNet && Module.vgNet.ws[id];
  if (!slot || !slot.inbound.length) return 0;
  var text = slot.inbound.shift();
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  if (ptr) stringToUTF8(text, ptr, size);
  return ptr;
});

// Returns "reason\nerror" in new memory that the caller frees. An unknown number gives code -1 and
// two empty parts, so asking after the slot was forgotten is harmless.
EM_JS(char*, vg_net_ws_info, (int id, int* code), {
  var slot = Module.vgNet && Module.vgNet.ws[id];
  var text = slot ? slot.reason + '\n' + slot.error : '\n';
  HEAP32[code >> 2] = slot ? slot.code : -1;
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  if (ptr) stringToUTF8(text, ptr, size);
  return ptr;
});

// 1 means the browser accepted the text, not that the other side received it.
EM_JS(int, vg_net_ws_send, (int id, const char* text), {
  var slot = Module.vgNet && Module.vgNet.ws[id];
  if (!slot || slot.state !== 1) return 0;
  try { slot.socket.send(UTF8ToString(text)); return 1; } catch (e) { return 0; }
});

// With forget set, the slot goes at once and nothing more can be learned about the socket. Without
// it the slot stays, so that onclose can still record the code and reason for a later poll.
EM_JS(void, vg_net_ws_close, (int id, int code, const char* reason, int forget), {
  var slot = Module.vgNet && Module.vgNet.ws[id];
  if (!slot) return;
  if (slot.socket && slot.state < 2) {
    if (!forget) slot.state = 2;
    // close() throws on a code or reason it does not accept; the slot is then marked closed so
    // that the client does not wait for an event.
    try { slot.socket.close(code, UTF8ToString(reason)); } catch (e) { slot.state = 3; }
  }
  if (forget) delete Module.vgNet.ws[id];
});

namespace vg {

namespace {

// Numbers start at 1 because HttpClient::Impl uses 0 for idle. Requests and sockets share the
// counter but live in separate tables.
int next_id() {
  static int id = 0;
  return ++id;
}

// The unsigned char matters: isalnum is undefined for negative values, which a plain char may hold
// for bytes above 127.
bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

const char* http_result_name(HttpResult result) {
  switch (result) {
    case HttpResult::Success: return "success";
    case HttpResult::CantConnect: return "cannot connect";
    case HttpResult::TlsError: return "secure connection failed";
    case HttpResult::ConnectionError: return "connection error";
    case HttpResult::ResponseError: return "invalid answer";
    case HttpResult::BodyTooLarge: return "answer too large";
    case HttpResult::Timeout: return "timed out";
  }
  return "unknown";
}

struct HttpClient::Impl {
  double timeout_seconds = DEFAULT_TIMEOUT_SECONDS;
  int id = 0;  // the request in flight, 0 when idle
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
// Without the cancel, the fetch would run on and its slot would stay in the page's table.
HttpClient::~HttpClient() { cancel(); }

// True means only that the request was started; its outcome comes through request_completed,
// emitted from poll(). A refusal leaves the client idle, sets the start error and emits nothing.
bool HttpClient::request(std::string_view method, const std::string& url, const std::vector<std::string>& headers,
                         std::string body) {
  start_error_.clear();
  auto refuse = [this](std::string why) {
    start_error_ = std::move(why);
    return false;
  };
  if (impl_->id) return refuse("a request is already in flight");
  std::string why;
  if (!parse_allowed_url(url, &why)) return refuse(why);
  static const std::string_view kMethods[] = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"};
  if (std::find(std::begin(kMethods), std::end(kMethods), method) == std::end(kMethods)) return refuse("unknown method");
  if (body.size() > MAX_REQUEST_BODY_BYTES) return refuse("the request body is too large");
  std::string lines;
  for (const auto& line : headers) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return refuse("a header line has no name");
    std::string_view value(line);
    value.remove_prefix(colon + 1);
    // For "Accept: text/html" the name tested is "Accept" and the value " text/html". The accepted
    // lines are joined with newlines, which the page side splits on again.
    if (!valid_header_name(std::string_view(line).substr(0, colon)) || !safe_header_text(value))
      return refuse("a header holds characters that are not allowed");
    lines += line;
    lines += '\n';
  }
  // NaN, infinity, zero and negative values fall back to the default. The cap of 3600 seconds
  // gives at most 3,600,000 milliseconds, which fits an int.
  const double seconds = std::isfinite(impl_->timeout_seconds) && impl_->timeout_seconds > 0 ? impl_->timeout_seconds
                                                                                             : DEFAULT_TIMEOUT_SECONDS;
  impl_->id = next_id();
  // The page side copies the strings and the body before this call returns, so the temporaries and
  // the local body may be destroyed right after.
  vg_net_http_start(impl_->id, std::string(method).c_str(), url.c_str(), lines.c_str(), body.data(),
                    static_cast<int>(body.size()), static_cast<int>(std::min(seconds, 3600.0) * 1000.0),
                    static_cast<int>(MAX_BODY_BYTES));
  return true;
}

bool HttpClient::is_idle() const { return impl_->id == 0; }

// Ends the request silently: request_completed is not emitted. Does nothing when idle, so the
// destructor can call it in any case.
void HttpClient::cancel() {
  if (!impl_->id) return;
  vg_net_http_cancel(impl_->id);
  impl_->id = 0;
}

void HttpClient::poll() {
  if (!impl_->id) return;
  int header_len = 0, body_len = 0, status = 0;
  // If the page has no slot under this number, the result is 3 and the sizes keep their zeros, so
  // the request completes as a connection error.
  const int result = vg_net_http_state(impl_->id, &header_len, &body_len, &status);
  if (result < 0) return;
  HttpResponse response;
  std::string text(static_cast<std::size_t>(header_len) + 1, '\0');
  // Both buffers are sized from the state call just made. A finished slot no longer changes, so
  // the sizes still hold when its contents are copied into them.
  response.body.resize(static_cast<std::size_t>(body_len));
  vg_net_http_take(impl_->id, text.data(), static_cast<int>(text.size()), response.body.data());
  // Cleared before the signal is emitted, so a handler may start the next request on this same
  // client.
  impl_->id = 0;
  text.resize(std::strlen(text.c_str()));
  // The error is the last line, hence the search from the end. "a: 1\nb: 2\n" gives two headers
  // and an empty error; "\ntimed out" gives no headers and the error "timed out".
  const std::size_t split = text.rfind('\n');
  response.error = split == std::string::npos ? std::string() : text.substr(split + 1);
  const std::string header_text = split == std::string::npos ? text : text.substr(0, split);
  std::size_t at = 0;
  while (at < header_text.size()) {
    std::size_t end = header_text.find('\n', at);
    if (end == std::string::npos) end = header_text.size();
    if (end > at) response.headers.push_back(header_text.substr(at, end - at));
    at = end + 1;
  }
  switch (result) {
    case 0: response.result = HttpResult::Success; break;
    case 1: response.result = HttpResult::CantConnect; break;
    case 5: response.result = HttpResult::BodyTooLarge; break;
    case 6: response.result = HttpResult::Timeout; break;
    default: response.result = HttpResult::ConnectionError; break;
  }
  // Any answer that arrives whole is a Success, a 404 included, and keeps its status. For other
  // results the status is 0, even if the headers had already come in.
  response.status = response.result == HttpResult::Success ? status : 0;
  if (!response.transport_ok()) response.body.clear();
  request_completed.emit(response);
}

// Takes effect with the next request; the timer of a running one is already set.
void HttpClient::set_timeout(double seconds) { impl_->timeout_seconds = seconds; }

// The browser trusts what it trusts; an extra authority cannot be added from the page.
bool HttpClient::add_trusted_authority(const std::string&) { return false; }

const char* ws_state_name(WsState state) {
  switch (state) {
    case WsState::Connecting: return "connecting";
    case WsState::Open: return "open";
    case WsState::Closing: return "closing";
    case WsState::Closed: return "closed";
  }
  return "closed";
}

struct WsClient::Shared {
  int id = 0;
};

WsClient::WsClient() : WsClient(Options{}) {}
WsClient::WsClient(Options options) : options_(options) {}

// The slot is forgotten along with the socket, since no one is left to poll it.
WsClient::~WsClient() {
  if (shared_) vg_net_ws_close(shared_->id, CODE_NORMAL, "", 1);
}

// True means that opening has begun; whether it succeeds shows in the state after later polls. A
// client whose connection is closed may connect again.
bool WsClient::connect(const std::string& url, const std::vector<std::string>& headers) {
  start_error_.clear();
  if (state_ == WsState::Connecting || state_ == WsState::Open || state_ == WsState::Closing) {
    start_error_ = "a connection is already under way";
    return false;
  }
  std::string why;
  auto parsed = parse_allowed_url(url, &why);
  if (!parsed || (parsed->scheme != "ws" && parsed->scheme != "wss")) {
    start_error_ = parsed ? "not a WebSocket address" : why;
    return false;
  }
  // The page's WebSocket sends no headers of ours; what the service needs
  // travels in the address's query.
  for (const auto& line : headers) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || !valid_header_name(std::string_view(line).substr(0, colon)) ||
        !safe_header_text(std::string_view(line).substr(colon + 1))) {
      start_error_ = "a header holds characters that are not allowed";
      return false;
    }
  }
  // The slot of an ended connection stays in the page's table until it is forgotten here, which
  // must happen before its number is replaced. Packets of the old connection that were not read
  // are dropped below.
  if (shared_) vg_net_ws_close(shared_->id, CODE_NORMAL, "", 1);
  shared_ = std::make_shared<Shared>();
  shared_->id = next_id();
  packets_.clear();
  close_code_ = -1;
  close_reason_.clear();
  error_.clear();
  state_ = WsState::Connecting;
  const double timeout = std::isfinite(options_.open_timeout_seconds) && options_.open_timeout_seconds > 0
                             ? options_.open_timeout_seconds
                             : OPEN_TIMEOUT_SECONDS;
  // The limit is capped at 2^30 so that it fits an int, and the timeout at 600 seconds, or 600,000
  // milliseconds.
  vg_net_ws_open(shared_->id, url.c_str(), static_cast<int>(std::min<std::size_t>(options_.inbound_limit, 1u << 30)),
                 static_cast<int>(std::min(timeout, 600.0) * 1000.0));
  return true;
}

void WsClient::poll() {
  if (!shared_) return;
  // Unread messages are bounded like the desktop's queue: past the limit the
  // page keeps them until the game reads some.
  std::size_t unread = 0;
  for (const auto& p : packets_) unread += p.size();
  // The test comes before each message, so the total may pass the limit by one message: with a
  // limit of 100 and 90 unread, a message of 50 is still taken, and then the loop stops.
  while (unread < options_.inbound_limit) {
    char* text = vg_net_ws_next(shared_->id);
    if (!text) break;
    packets_.emplace_back(text);
    unread += packets_.back().size();
    std::free(text);
  }
  const int s = vg_net_ws_state(shared_->id);
  const WsState page = s == 0 ? WsState::Connecting : s == 1 ? WsState::Open : s == 2 ? WsState::Closing : WsState::Closed;
  // Once close() was called the state never goes back to Open; only the step to Closed is let
  // through.
  if (!(state_ == WsState::Closing && page == WsState::Open)) state_ = page;
  if (state_ == WsState::Closed) {
    int code = -1;
    // The slot survives the close, so each later poll reads the same code and texts again and can
    // still collect messages left on the page.
    if (char* info = vg_net_ws_info(shared_->id, &code)) {
      const std::string text = info;
      std::free(info);
      const std::size_t split = text.find('\n');
      close_reason_ = text.substr(0, split);
      error_ = split == std::string::npos ? std::string() : text.substr(split + 1);
    }
    close_code_ = code;
  }
}

// Hands out the oldest message first. The state is not consulted, so messages that arrived before
// a close can still be read after it.
std::optional<std::string> WsClient::next_packet() {
  if (packets_.empty()) return std::nullopt;
  std::string text = std::move(packets_.front());
  packets_.pop_front();
  return text;
}

bool WsClient::send_text(std::string text) {
  if (state_ != WsState::Open || !shared_) return false;
  if (text.size() > options_.outbound_limit) return false;
  // What still waits in the browser counts too: with a limit of 1000 and 700 bytes waiting, a text
  // of 400 is refused and nothing is queued.
  if (static_cast<std::size_t>(vg_net_ws_buffered(shared_->id)) + text.size() > options_.outbound_limit) return false;
  return vg_net_ws_send(shared_->id, text.c_str()) == 1;
}

void WsClient::close(int code, std::string reason) {
  if (!shared_ || state_ == WsState::Closed || state_ == WsState::Closing) return;
  if (state_ == WsState::Connecting) {
    // There is no open connection to say goodbye on, so the socket is dropped with its slot. Later
    // polls find no slot, which reads as closed with code -1 and no reason or error.
    vg_net_ws_close(shared_->id, CODE_NORMAL, "", 1);
    state_ = WsState::Closed;
    return;
  }
  // 1001 and 5000 turn into CODE_NORMAL, while 3500 passes unchanged.
  if (code < 1000 || code > 4999 || (code > 1000 && code < 3000)) code = CODE_NORMAL;  // the page allows 1000 and 3000-4999
  // A close frame holds at most 125 bytes, two of them the code, which leaves 123 for the reason.
  if (reason.size() > 123) reason.resize(123);
  state_ = WsState::Closing;
  // The slot is kept, so that poll() can pick up the final code and reason once the page reports
  // the close.
  vg_net_ws_close(shared_->id, code, reason.c_str(), 0);
}

bool WsClient::add_trusted_authority(const std::string&) { return false; }

}  // namespace vg
