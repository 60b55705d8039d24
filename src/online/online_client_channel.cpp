// The general HTTP request channel: the request kinds, the headers and the
// bearer rule, the identity guard, the start guards, the tracking of the one
// request in flight, the failure routing, the response dispatcher and the
// self-recheck after failures.
//
// A 429 is the service saying "busy, try later": the game stays
// online-capable and shows the service's text. After any failure that is the
// service's (no answer, 429, 5xx) the client checks again by itself, with a
// growing spacing and never sooner than the service's Retry-After: the
// version check while offline, the guest session while it has no identity,
// so it comes back online without the player doing anything.
#include <algorithm>
#include <cctype>

#include "loot/profile_store.h"
#include "online/online_client.h"

namespace vg {

namespace {

constexpr const char* CONTACTING = "CONTACTING THE ZOVADURIV\u2026";
constexpr const char* ONLINE = "ZOVADURIV ONLINE";
constexpr const char* UNAVAILABLE = "Online service unavailable.";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Reduces the method to one of five known words, so the tracking holds a word from a fixed set.
// The match is exact: "POST" stays "POST", while "post" or "HEAD" becomes "OTHER".
std::string method_name(const std::string& method) {
  for (const char* m : {"GET", "POST", "PUT", "DELETE", "PATCH"})
    if (method == m) return m;
  return "OTHER";
}

// The seconds of a "Retry-After: N" header line (0 when none or not seconds).
int retry_after_seconds(const HttpResponse& response) {
  // Must stay in lower case, because only the characters of the header line are lowered before the
  // comparison.
  constexpr std::string_view name = "retry-after:";
  for (const std::string& line : response.headers) {
    // A line no longer than the name carries no value. Skipping it also keeps line[i] within the
    // line in the loop below.
    if (line.size() <= name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
    if (!same) continue;
    std::string_view value = std::string_view(line).substr(name.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
    // At most six digits keeps the sum below 1000000, so the int cannot overflow. An empty or
    // longer value gives 0, the same as no header at all. The first Retry-After line decides;
    // later ones are not looked at.
    if (value.empty() || value.size() > 6) return 0;
    int seconds = 0;
    for (char c : value) {
      // The date form of the header, a sign or a decimal point ends here with 0, and the caller's
      // own spacing then applies.
      if (c < '0' || c > '9') return 0;
      seconds = seconds * 10 + (c - '0');
    }
    // Caps the wait at an hour: "120" gives 120, "7200" gives 3600.
    return std::min(seconds, 3600);
  }
  return 0;
}

// The kinds whose good answer goes to _accept_session_response. They are the rows with "session"
// as the last entry in request_kinds(), so a new session kind has to be added in both places.
// Logout, password change and heartbeat are account kinds but do not belong here.
bool is_session_kind(const std::string& kind) {
  return kind == "guest_session" || kind == "account_register" || kind == "account_promote" ||
         kind == "account_login" || kind == "account_session";
}

}  // namespace

// Built once on the first call and then kept for the life of the program, which is why
// find_request_kind may return pointers into it. The last entry of a row is the family: a kind
// reaches _handle_economy_answer only when that entry is "economy", whatever its name begins with.
const std::vector<OnlineClient::RequestKind>& OnlineClient::request_kinds() {
  static const std::vector<RequestKind> kinds = {
      {"version_check", "GET", "/client/version", "", "", "version"},
      {"guest_session", "POST", "/guest/session", "", "", "session"},
      {"account_register", "POST", "/account/register", "", "", "session"},
      {"account_promote", "POST", "/account/promote", "", "", "session"},
      {"account_login", "POST", "/account/login", "", "", "session"},
      {"account_password_change", "POST", "/account/password", "auth", "password", "account"},
      {"account_logout", "POST", "/account/logout", "", "", "account"},
      {"account_session", "GET", "/account/session", "auth", "session", "session"},
      {"account_heartbeat", "POST", "/account/heartbeat", "auth", "heartbeat", "account"},
      {"friends_list", "GET", "/friends", "friends", "list", "friends"},
      {"friends_request", "POST", "/friends/request", "friends", "request", "friends"},
      {"friends_respond", "POST", "/friends/respond", "friends", "respond", "friends"},
      {"friends_remove", "POST", "/friends/remove", "friends", "remove", "friends"},
      {"friend_trades_list", "GET", "/friend-trades", "friend_trades", "list", "friend_trades"},
      {"friend_trades_invite", "POST", "/friend-trades/invite", "friend_trades", "invite", "friend_trades"},
      {"friend_trades_respond", "POST", "/friend-trades/respond", "friend_trades", "respond", "friend_trades"},
      {"friend_trades_offer", "POST", "/friend-trades/offer", "friend_trades", "offer", "friend_trades"},
      {"friend_trades_confirm", "POST", "/friend-trades/confirm", "friend_trades", "confirm", "friend_trades"},
      {"friend_trades_cancel", "POST", "/friend-trades/cancel", "friend_trades", "cancel", "friend_trades"},
      {"list", "GET", "/lobbies", "", "", "lobby"},
      {"create", "POST", "/lobbies", "", "", "lobby"},
      {"join", "POST", "/lobbies/join", "", "", "lobby"},
      {"economy_sync", "POST", "/profile/sync", "economy", "economy_sync", "economy"},
      {"economy_profile", "GET", "/profile", "economy", "economy_profile", "economy"},
      {"auction_list", "GET", "/auction", "economy", "auction_list", "economy"},
      {"auction_sell", "POST", "/auction/list", "economy", "auction_sell", "economy"},
      {"auction_buy", "POST", "/auction/buy", "economy", "auction_buy", "economy"},
      {"auction_cancel", "POST", "/auction/cancel", "economy", "auction_cancel", "economy"},
      {"trade_list", "GET", "/trades", "economy", "trade_list", "economy"},
      {"trade_create", "POST", "/trades", "economy", "trade_create", "economy"},
      {"trade_accept", "POST", "/trades/accept", "economy", "trade_accept", "economy"},
      {"trade_cancel", "POST", "/trades/cancel", "economy", "trade_cancel", "economy"},
      {"gear_sale_preview", "POST", "/inventory/sell/preview", "", "", "economy"},
      {"gear_sale", "POST", "/inventory/sell", "", "", "economy"},
      {"boss_loot_sync", "POST", "/boss/loot-sync", "", "", "boss"},
      // The party channel's kinds take the same headers.
      {"party_status", "GET", "/party/status", "", "", "party"},
      {"party_invite", "POST", "/party/invite", "", "", "party"},
      {"party_respond", "POST", "/party/respond", "", "", "party"},
      {"party_start", "POST", "/party/start", "", "", "party"},
      {"party_return", "POST", "/party/return", "", "", "party"},
      {"party_abandon", "POST", "/party/abandon", "", "", "party"},
      {"party_leave", "POST", "/party/leave", "", "", "party"},
  };
  return kinds;
}

// Compares the whole name and returns a pointer into the static table, which the caller does not
// own. An unknown kind gives nullptr, so the result must be tested before use.
const OnlineClient::RequestKind* OnlineClient::find_request_kind(std::string_view kind) {
  for (const RequestKind& k : request_kinds())
    if (kind == k.kind) return &k;
  return nullptr;
}

// ---------------------------------------------------------------- headers

std::vector<std::string> OnlineClient::_headers_for_request(const std::string& kind) const {
  std::vector<std::string> headers = {
      "Content-Type: application/json",
      std::string("X-Vornglade-Client-Version: ") + CLIENT_VERSION,
      "X-Vornglade-Protocol-Version: " + std::to_string(PROTOCOL_VERSION),
      "X-Vornglade-Platform: " + VornClientVersionPolicy::platform_key(),
  };
  // These kinds go out without a token even when an identity is present.
  const bool never_bearer = kind == "account_register" || kind == "guest_session" || kind == "version_check";
  // A login carries the token only while the current identity is a guest. With a registered
  // account already signed in, the login is sent without that account's token.
  const bool login_without_guest = kind == "account_login" && !is_guest_identity();
  if (!never_bearer && has_online_identity() && !login_without_guest) {
    const std::string token = account_store_->authorization_token();
    // An empty token leaves the header out instead of sending "Bearer " with nothing behind it.
    if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
  }
  return headers;
}

// ---------------------------------------------------------------- guards

bool OnlineClient::_require_account(const std::string& channel, const std::string& action) {
  // With no identity the refusal goes to the status line and to the signal of the channel that
  // asked, so the waiting screen gets its answer. A channel name not listed below falls through to
  // the auth signal.
  if (has_online_identity()) return true;
  const std::string message = channel == "economy" ? "Connecting your secure guest inventory. Try again in a moment."
                                                   : "Connecting your secure guest identity. Try again in a moment.";
  connection_status_changed.emit(message, true);
  if (channel == "friends") {
    friend_action_completed.emit(action, message, false);
  } else if (channel == "friend_trades") {
    friend_trade_action_completed.emit(action, message, false);
  } else if (channel == "economy") {
    economy_action_completed.emit(action, message, false);
  } else {
    auth_action_completed.emit(action, message, false);
  }
  return false;
}

// The guards run in order and the first that fails ends the call. A false return has already
// passed through _emit_operation_failure, so callers only undo their own state. True means the
// request was handed over and tracked, and its outcome comes through _on_request_completed.
bool OnlineClient::_start_request(const std::string& kind, const std::string& method, const std::string& path,
                                  const Record& body) {
  // 1. The session storage is busy.
  if (account_store_->persistence_pending() || session_answer_parked_ || pending_sign_out_) {
    _emit_operation_failure(kind, "Saving or restoring your account session. Please wait.");
    return false;
  }
  // 2. Uploads wait for the identity's inventory.
  static const char* const identity_kinds[] = {"account_login",     "account_register",        "account_promote",
                                               "account_logout",    "account_heartbeat",       "account_password_change",
                                               "guest_session"};
  // The requests that establish or end an identity must pass while the inventory is not ready,
  // otherwise nothing could ever make it ready. account_session needs no entry because it is a
  // GET, and the guard below lets every GET through.
  const bool identity_kind =
      std::any_of(std::begin(identity_kinds), std::end(identity_kinds), [&](const char* k) { return kind == k; });
  if (!canonical_identity_ready_ && method != "GET" && !identity_kind) {
    _emit_operation_failure(kind, "Your account inventory must be restored before uploading changes.");
    return false;
  }
  // 3. Online play is not allowed.
  if (!can_use_online()) {
    const std::string message = version_word_of(version_status_) == VersionWord::Checking
                                    ? "Checking the live version. Please try again."
                                    : "Online services need a compatible live connection. Solo play remains available.";
    connection_status_changed.emit(message, true);
    // The unchanged version status is sent again, so listeners that show it are refreshed along
    // with the refusal.
    version_status_changed.emit(version_status_);
    _emit_operation_failure(kind, message);
    return false;
  }
  // 4. One request at a time.
  if (!http_->is_idle()) {
    // tracking_ is left alone here: it describes the request still in flight, and clearing it
    // would make that request's answer be dropped as unasked.
    const std::string message = "Please wait for the current request.";
    connection_status_changed.emit(message, true);
    _emit_operation_failure(kind, message);
    return false;
  }
  // 5-6. Send; a path must stay on the configured host.
  const std::string message = "Could not contact the online service.";
  // Tested before sending, and the || below stops at a bad path, so neither the request nor its
  // bearer header goes out for one.
  const bool plain = is_plain_service_path(path);
  // A GET sends an empty body. For other methods a body that is not an object is replaced by an
  // empty object, so a null record is still sent as an object.
  const std::string text = method == "GET" ? std::string() : dump_record(body.is_object() ? body : Record::object());
  if (!plain || !http_->request(method, base_url_ + path, _headers_for_request(kind), text)) {
    connection_status_changed.emit(message, true);
    _clear_tracking();
    _emit_operation_failure(kind, message);
    // A bad path says nothing about the service, so it fails alone. Only a send that was refused
    // marks the client offline and plans a check; with no response there is no Retry-After to
    // honour, hence the nullptr.
    if (plain) {
      _set_version_status(VornClientVersionPolicy::offline_status(OFFLINE_MESSAGE));
      _schedule_recheck(nullptr);
    }
    return false;
  }
  // 7.
  _set_tracking(kind, method_name(method), path);
  connection_status_changed.emit(CONTACTING, false);
  return true;
}

// ---------------------------------------------------------------- failures

void OnlineClient::_emit_operation_failure(const std::string& kind, const std::string& detail) {
  // The prefix picks the signal and is cut off to leave the action: "account_login" reports
  // "login". Kinds matching no branch, such as "list" or "version_check", emit nothing here and
  // are seen only through the status signals.
  if (starts_with(kind, "account_")) {
    auth_action_completed.emit(kind.substr(8), detail, false);
  } else if (starts_with(kind, "friends_")) {
    friend_action_completed.emit(kind.substr(8), detail, false);
  } else if (starts_with(kind, "friend_trades_")) {
    // Fourteen is the length of "friend_trades_", so "friend_trades_offer" reports "offer". The
    // prefix "friends_" above cannot catch these kinds, since they have "_" where it has "s".
    friend_trade_action_completed.emit(kind.substr(14), detail, false);
  } else if (kind == "gear_sale_preview") {
    // The item id comes from the member set when the request was started, so this must run before
    // _on_economy_request_failed clears it.
    gear_sale_preview_received.emit(
        Record{{"ok", false}, {"can_sell", false}, {"item_id", economy_item_id_}, {"reason", detail}});
    economy_action_completed.emit(kind, detail, false);
  } else if (kind == "gear_sale") {
    gear_sale_completed.emit(
        Record{{"ok", false}, {"item_id", economy_item_id_}, {"request_id", economy_request_id_}, {"reason", detail}});
    economy_action_completed.emit(kind, detail, false);
  } else if (starts_with(kind, "economy_") || starts_with(kind, "auction_") || starts_with(kind, "trade_")) {
    // Economy actions keep their whole kind as the action name, unlike the account and friend
    // actions above.
    economy_action_completed.emit(kind, detail, false);
  }
}

// ---------------------------------------------------------------- dispatcher

void OnlineClient::_on_request_completed(const HttpResponse& response) {
  // 1. The channel is idle from here on: a handler may start the next request.
  const Tracking captured = tracking_;
  _clear_tracking();
  if (!captured.active) return;  // nothing was asked (a cancelled request's late answer)
  // Refers to the local copy, so it stays valid when a handler starts another request and
  // tracking_ is overwritten.
  const std::string& kind = captured.kind;

  // 2. An unparsable body counts as no body.
  std::optional<Record> body;
  // A body the transport has already parsed is taken first; the raw text is parsed here only when
  // there is none.
  if (auto parsed = parse_transport_ ? parse_transport_->take_parsed_body() : std::nullopt) {
    body = std::move(*parsed);
  } else if (!response.body.empty()) {
    body = parse_record(response.body);
  }
  // An array or a bare value is not accepted as an answer: a 200 with the body [] is treated as a
  // failure further down, and so is a 200 with no body.
  const bool object_body = body && body->is_object();
  const bool ok_status = response.status >= 200 && response.status <= 299;

  // 3. The version check is never stale.
  if (kind == "version_check") {
    if (response.transport_ok() && ok_status && object_body) {
      recheck_spacing_ = 0.0;
      _set_version_status(VornClientVersionPolicy::classify(*body));
    } else {
      // For this kind any failure, a 4xx included, means offline and plans another check. Other
      // kinds go offline only on the cases listed in the failure branch.
      _set_version_status(VornClientVersionPolicy::offline_status(OFFLINE_MESSAGE));
      _schedule_recheck(&response);
    }
    return;
  }
  // 4-5. Stale by session, then by economy owner: dropped without a word.
  if (captured.session_generation >= 0 && captured.session_generation != account_store_->session_generation()) return;
  // A negative captured value means the request was tied to no economy owner and turns the test
  // off. Captured 3 with a current 4 ends here, before any signal, recheck or retry state is
  // touched.
  if (captured.economy_generation >= 0 && captured.economy_generation != _economy_generation()) return;

  // 6. Failure.
  if (!response.transport_ok() || !ok_status || !object_body) {
    // The fixed text stands unless the body has a usable "error": a non-empty string is shown as
    // it is, and a number or object as its dumped text. An empty string or null keeps the fixed
    // text.
    std::string detail = UNAVAILABLE;
    if (object_body) {
      if (const Record* error = find_field(*body, "error")) {
        if (error->is_string()) {
          if (!error->get_ref<const std::string&>().empty()) detail = error->get<std::string>();
        } else if (!error->is_null()) {
          detail = dump_record(*error);
        }
      }
    }
    const int status = response.transport_ok() ? response.status : 0;
    // A 426 body describes the version mismatch, so it is classified like a version check answer
    // instead of being reported as offline.
    if (response.transport_ok() && status == 426 && object_body) {
      _set_version_status(VornClientVersionPolicy::classify(*body));
    } else if (!response.transport_ok() || status == 0 || status >= 500) {
      _set_version_status(VornClientVersionPolicy::offline_status(OFFLINE_MESSAGE));
    }
    // For register and login a 401 is about the credentials just entered. For the other kinds it
    // refuses the stored session, which is then dropped locally.
    if (response.transport_ok() && status == 401 && kind != "account_register" && kind != "account_login")
      _clear_local_account_session();
    // 429 "busy, try later" leaves the game online-capable; it and every
    // failure of the service itself bring a check later on.
    if (!response.transport_ok() || status == 0 || status == 429 || status >= 500) _schedule_recheck(&response);
    connection_status_changed.emit(detail, true);
    _emit_operation_failure(kind, detail);
    // Comes after the report, which still reads the sale's item and request ids that this call
    // clears.
    _on_economy_request_failed(kind);
    return;
  }
  const Record& answer = *body;
  // A good answer ends the growth, so the next failure starts again at RECHECK_FIRST_SECONDS. A
  // check already planned stays planned.
  recheck_spacing_ = 0.0;

  // 7. The post-boss sync arrives with the boss reward; until then it has no batch to match.
  if (kind == "boss_loot_sync") return;
  // 8. No reward barrier is open before the boss reward exists.
  // 9. Session answers.
  if (is_session_kind(kind)) {
    // The storage revision is the one captured with the request, not the current one. This path
    // returns before the online status line below.
    _accept_session_response(kind, answer, captured.storage_revision);
    return;
  }
  // 10-11. The family's handling, then the status line.
  answered_ = captured;
  // Gives the handlers write access to the same record as answer, so a large inventory can be
  // moved out of it. body is local, so the pointer is valid only during the call and is reset
  // right after it. Nothing below may read the answer, as parts of it may have been moved away.
  answer_owned_ = &*body;
  const bool handled = _handle_family_answer(kind, answer);
  answer_owned_ = nullptr;
  // False means the handler held or refused the answer, so no online line is shown for it.
  if (!handled) return;
  if (kind != "list" && kind != "create" && kind != "join") connection_status_changed.emit(ONLINE, false);
}

// ---------------------------------------------------------------- recheck

void OnlineClient::_schedule_recheck(const HttpResponse* response) {
  // With a first spacing of F seconds, repeated failures wait F, 2F, 4F and so on, up to
  // RECHECK_LONGEST_SECONDS.
  recheck_spacing_ = recheck_spacing_ <= 0.0 ? RECHECK_FIRST_SECONDS
                                             : std::min(recheck_spacing_ * 2.0, RECHECK_LONGEST_SECONDS);
  double wait = recheck_spacing_;
  // Retry-After can only lengthen the wait: a spacing of 10 with a header of 120 waits 120.
  // recheck_spacing_ itself stays 10, so the next doubling gives 20 and does not build on the
  // header.
  if (response && response->transport_ok()) wait = std::max(wait, static_cast<double>(retry_after_seconds(*response)));
  const std::int64_t at = clock_.monotonic_ms() + static_cast<std::int64_t>(wait * 1000.0);
  // An earlier check already due stays; a later failure never hurries one.
  if (recheck_at_msec_ < 0 || at > recheck_at_msec_) recheck_at_msec_ = at;
}

void OnlineClient::_run_recheck() {
  // A negative time means that no check is planned.
  if (recheck_at_msec_ < 0 || clock_.monotonic_ms() < recheck_at_msec_) return;
  if (_busy() || !http_->is_idle()) return;  // the next frame after the request in flight
  // Cleared before the check starts, because a check that fails at once plans the next one, and
  // clearing afterwards would erase it.
  recheck_at_msec_ = -1;
  // A missing "reachable" counts as unreachable. When the client is online and has an identity,
  // neither branch applies, so a check planned after a 429 is spent without a request.
  if (!bool_or(version_status_, "reachable", false) && version_word_of(version_status_) != VersionWord::Checking) {
    check_client_version();
  } else if (can_use_online() && !has_online_identity()) {
    ensure_guest_identity();
  }
}

bool OnlineClient::_handle_family_answer(const std::string& kind, const Record& answer) {
  if (kind == "account_password_change") {
    // The action name equals what _emit_operation_failure cuts from this kind, so listeners see
    // the same word for success and failure.
    auth_action_completed.emit("password_change", "Password changed. Other signed-in devices were signed out.", true);
    return true;
  }
  if (kind == "account_heartbeat") {
    presence_received.emit(_presence_from_answer(answer));
    return true;
  }
  if (starts_with(kind, "friends_") || starts_with(kind, "friend_trades_")) return _handle_friends_answer(kind, answer);
  // The table decides here, not the prefix, because "gear_sale" and "auction_buy" share none. The
  // pointer is tested first since an unknown kind gives nullptr.
  if (const RequestKind* k = find_request_kind(kind); k && std::string_view(k->family) == "economy")
    return _handle_economy_answer(kind, answer);
  if (kind == "list" || kind == "create" || kind == "join") return _handle_lobby_answer(kind, answer);
  // Sign-out answers come after the local sign-out has raised the session
  // generation, and the other families are handled with their features.
  return true;
}

}  // namespace vg
