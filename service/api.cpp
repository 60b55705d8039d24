/*
 * Turns parsed game requests into answers: one table maps path and method to a handler, and a
 * worker pool runs the handlers against storage. A request passes the route lookup, the queue
 * limit, the version check and body parsing before its handler sees it. Handlers that check or set
 * a password read first, hand the slow hash to a second pool, then open a write transaction that
 * reads the stored rows again, because they may have changed meanwhile. Presence, address limits,
 * the sign-in throttle and the two queue counters are shared by all requests. The socket check
 * follows its own path, outside the route table.
 */
#include "service/api.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <chrono>
#include <exception>

#include "service/api_fields.h"
#include "service/json_input.h"
#include "service/service_log.h"

namespace vg::service {
namespace {

// 16 * 1024 is 16,384 bytes, applied to /guest/session and to paths that start with /account/.
constexpr std::size_t kAccountBodyLimit = 16 * 1024;
constexpr std::size_t kDefaultBodyLimit = 64 * 1024;
// A profile sync carries the items new on a device (thousands after a long offline spell).
constexpr std::size_t kProfileSyncBodyLimit = 8 * 1024 * 1024;

// Counts a queued job and un-counts it when the job starts (or is dropped).
class PendingSlot {
 public:
  // The slot takes over a count already added by the caller: construction does not increment, it
  // only promises the later decrement.
  explicit PendingSlot(std::atomic<int>& counter) : counter_(&counter) {}
  // The source is emptied so that its destructor does nothing. Without that, one queued request
  // would be subtracted twice and the counter would drift below the real queue length.
  PendingSlot(PendingSlot&& other) noexcept : counter_(other.counter_) { other.counter_ = nullptr; }
  PendingSlot(const PendingSlot&) = delete;
  PendingSlot& operator=(const PendingSlot&) = delete;
  PendingSlot& operator=(PendingSlot&&) = delete;
  ~PendingSlot() { release(); }
  // Clearing the pointer makes a second call harmless, which matters because the job calls this
  // explicitly and the destructor calls it again later.
  void release() {
    if (counter_) counter_->fetch_sub(1);
    counter_ = nullptr;
  }

 private:
  // Borrowed, not owned, so the counter must outlive the slot. Null means the count was already
  // given back or moved to another slot.
  std::atomic<int>* counter_;
};

// The answer leaves only once every copy of the reply is gone, that is when
// the handler and any work it handed on (a hash job) have returned: by then
// each of their transactions has ended, so no answer goes out while its
// request still holds the database.
Reply reply_when_done(Reply reply) {
  // Shared by all copies of the wrapped reply. The copies only store an answer here; sending it is
  // left to the destructor, which runs when the last copy is destroyed.
  struct Held {
    Reply out;
    std::mutex mutex;
    std::optional<ApiResponse> answer;
    ~Held() {
      if (!answer) return;
      // A destructor is noexcept by default, so an exception leaving it would end the process. It
      // is caught and logged instead.
      try {
        out(std::move(*answer));
      } catch (const std::exception& e) {
        log_line(std::string("internal error while answering: ") + e.what());
      }
    }
  };
  auto held = std::make_shared<Held>();
  held->out = std::move(reply);
  return [held](ApiResponse response) {
    // Copies of the reply can be called from a worker thread and a hashing thread, so the stored
    // answer needs the lock. The destructor needs none, since no other copy exists by then.
    std::lock_guard lock(held->mutex);
    // The first answer wins and later ones are dropped. This lets run() answer 500 after an
    // exception without replacing what the handler had already answered.
    if (!held->answer) held->answer = std::move(response);
  };
}

}  // namespace

// A 429 answer with a Retry-After header in whole seconds. Values below 1 are raised to 1, so a
// wait of 0 still tells the client to pause for a second.
ApiResponse busy_answer(std::string_view text, int seconds) {
  ApiResponse out = error_answer(429, text);
  out.headers.emplace_back("Retry-After", std::to_string(seconds < 1 ? 1 : seconds));
  return out;
}

// Wall-clock time rather than a steady clock, because the values are stored and compared with
// later readings, also after a restart. Session expiry and idle times therefore follow changes to
// the system clock.
std::int64_t unix_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

ApiResponse error_answer(int status, std::string_view text) {
  ApiResponse out;
  out.status = status;
  out.body = Record::object();
  out.body["error"] = std::string(text);
  return out;
}

// The public view of an account: the password fields and the guest key hash are deliberately not
// copied here, so a new field on Account stays private until it is added. Both account_id and id
// carry the same value, and empty names are left out rather than sent as empty strings.
Record account_record(const Account& account) {
  Record out = Record::object();
  out["account_id"] = account.id;
  out["id"] = account.id;
  if (!account.username.empty()) out["username"] = account.username;
  if (!account.display_name.empty()) out["display_name"] = account.display_name;
  out["kind"] = account.kind;
  out["created_at"] = account.created_at_ms;
  return out;
}

// The starting profile for a new identity. It is stored when an account or guest is inserted, and
// profile_for also builds it on the fly when nothing usable is stored.
Record default_profile(const Account& account, std::string_view owner_device) {
  Record p = Record::object();
  // The profile's economy owner is the device the identity began on, so the
  // game keeps (merges) what that device already holds instead of replacing
  // it. It is a label only: nothing is authorised by it.
  p["device_id"] = fields::lower_ascii(owner_device);
  // Guests are created without a username, so their display name is used instead.
  p["name"] = account.username.empty() ? account.display_name : account.username;
  p["hero"] = 0;
  p["gold"] = 0;
  p["gold_earned_total"] = 0;
  p["inventory"] = Record::array();
  p["equipped"] = Record::object();
  p["equipped_revision"] = 0;
  p["dungeon_progress"] = Record::object();
  p["total_runs"] = 0;
  p["victories"] = 0;
  p["lifetime_kills"] = 0;
  p["lifetime_damage"] = 0;
  p["best_level"] = 1;
  // Written as 0.0 so the value begins as a floating-point number, unlike the integer counters
  // around it.
  p["longest_run"] = 0.0;
  p["boss_reward_receipts"] = Record::array();
  return p;
}

// Records a heartbeat in memory and returns true when the caller should also write it to storage:
// when no write is remembered for this account, or the last one is at least kPersistEveryS old.
// The caller reports a successful write through persisted(); if the write fails, the next beat
// asks for it again.
bool PresenceBoard::beat(const std::string& account_id, std::int64_t now_s) {
  std::lock_guard lock(mutex_);
  // Keeps memory bounded by dropping the whole map once it holds more than 200,000 accounts. Until
  // their next beat, accounts are then judged by the last-seen time in storage.
  if (beats_.size() > 200'000) beats_.clear();
  beats_[account_id] = now_s;
  const auto it = persisted_.find(account_id);
  return it == persisted_.end() || now_s - it->second >= kPersistEveryS;
}

// Marks a sign-out with a beat of 0, which online() takes as offline even if the caller holds an
// older stored time. Erasing the persisted entry makes the next beat ask for a storage write at
// once, replacing the 0 that logout stored.
void PresenceBoard::forget(const std::string& account_id) {
  std::lock_guard lock(mutex_);
  beats_[account_id] = 0;
  persisted_.erase(account_id);
}

// Uses the newer of the stored time and the beat in memory. With a stored time of 900, a beat at
// 990 and now at 1000, the age is 10 seconds, and the account is online if kTimeoutS is at least
// 10.
bool PresenceBoard::online(const std::string& account_id, std::int64_t stored_last_seen_s, std::int64_t now_s) {
  std::lock_guard lock(mutex_);
  std::int64_t seen = stored_last_seen_s;
  if (const auto it = beats_.find(account_id); it != beats_.end()) {
    // A sign-out here counts over an older stored beat.
    if (it->second == 0) return false;
    seen = std::max(seen, it->second);
  }
  // A time of 0 means never seen or signed out, so it is ruled out before the age is looked at. An
  // age of exactly kTimeoutS still counts as online.
  return seen > 0 && now_s - seen <= kTimeoutS;
}

// To be called only after the storage write has committed, since it silences further write
// requests from beat() for kPersistEveryS. Clearing this map when it grows past 200,000 entries
// costs only some earlier writes.
void PresenceBoard::persisted(const std::string& account_id, std::int64_t now_s) {
  std::lock_guard lock(mutex_);
  if (persisted_.size() > 200'000) persisted_.clear();
  persisted_[account_id] = now_s;
}

// Storage, policy, faults and both pools are held by reference and must outlive this object, and
// this object must outlive the jobs it posts, which capture this. limits_ and throttle_ are built
// from the config_ member, not from the moved-from parameter, so config_ has to be declared before
// them in the class.
Api::Api(Storage& storage, VersionPolicySource& policy, FaultPlan& faults, boost::asio::thread_pool& work,
         boost::asio::thread_pool& hashing, ApiConfig config)
    : storage_(storage),
      policy_(policy),
      faults_(faults),
      work_(work),
      hashing_(hashing),
      config_(std::move(config)),
      limits_(config_.address_limits),
      throttle_(config_.sign_in),
      dummy_salt_(random_bytes(kSaltBytes)) {
  // Sign-in for an unknown user still needs a salt to hash with, so a fixed fill stands in when no
  // random bytes were available.
  if (dummy_salt_.empty()) dummy_salt_.assign(kSaltBytes, 0x5a);
}

const std::vector<Api::Route>& Api::routes() {
  // Built once on first use and unchanged after that, so handle() can pass a pointer to an entry
  // into a queued job. The last field is needs_version: it is false for the version query, which
  // an outdated game must still be able to ask, and for the fault switch.
  static const std::vector<Route> list = {
      {"GET", "/client/version", &Api::version, false},
      {"POST", "/guest/session", &Api::guest_session, true},
      {"POST", "/account/register", &Api::account_register, true},
      {"POST", "/account/promote", &Api::account_promote, true},
      {"POST", "/account/login", &Api::account_login, true},
      {"POST", "/account/password", &Api::account_password, true},
      {"POST", "/account/logout", &Api::account_logout, true},
      {"GET", "/account/session", &Api::account_session, true},
      {"POST", "/account/heartbeat", &Api::account_heartbeat, true},
      {"POST", "/test/faults", &Api::fault_control, false},
      // Friends and friend trades.
      {"GET", "/friends", &Api::friends_list, true},
      {"POST", "/friends/request", &Api::friends_request, true},
      {"POST", "/friends/respond", &Api::friends_respond, true},
      {"POST", "/friends/remove", &Api::friends_remove, true},
      {"GET", "/friend-trades", &Api::live_trade_list, true},
      {"POST", "/friend-trades/invite", &Api::live_trade_invite, true},
      {"POST", "/friend-trades/respond", &Api::live_trade_respond, true},
      {"POST", "/friend-trades/offer", &Api::live_trade_offer, true},
      {"POST", "/friend-trades/confirm", &Api::live_trade_confirm, true},
      {"POST", "/friend-trades/cancel", &Api::live_trade_cancel, true},
      // Economy (api_economy.cpp).
      {"POST", "/profile/sync", &Api::profile_sync, true},
      {"GET", "/profile", &Api::profile_fetch, true},
      {"GET", "/auction", &Api::auction_list, true},
      {"POST", "/auction/list", &Api::auction_create, true},
      {"POST", "/auction/buy", &Api::auction_buy, true},
      {"POST", "/auction/cancel", &Api::auction_cancel, true},
      {"GET", "/trades", &Api::trade_list, true},
      {"POST", "/trades", &Api::trade_create, true},
      {"POST", "/trades/accept", &Api::trade_accept, true},
      {"POST", "/trades/cancel", &Api::trade_cancel, true},
      {"POST", "/inventory/sell/preview", &Api::gear_sale_preview, true},
      {"POST", "/inventory/sell", &Api::gear_sale, true},
      // Lobbies (api_lobby.cpp).
      {"GET", "/lobbies", &Api::lobby_list, true},
      {"POST", "/lobbies", &Api::lobby_create, true},
      {"POST", "/lobbies/join", &Api::lobby_join, true},
      {"POST", "/lobbies/leave", &Api::lobby_leave, true},
      // Parties (api_party.cpp).
      {"GET", "/party/status", &Api::party_status, true},
      {"POST", "/party/invite", &Api::party_invite, true},
      {"POST", "/party/respond", &Api::party_respond, true},
      {"POST", "/party/start", &Api::party_start, true},
      {"POST", "/party/return", &Api::party_return, true},
      {"POST", "/party/abandon", &Api::party_abandon, true},
      {"POST", "/party/leave", &Api::party_leave, true},
  };
  return list;
}

std::size_t Api::body_limit(std::string_view path) const {
  // Before the path is known (the header is being read) the largest limit of
  // any path: the parser refuses a declared length beyond it at once, and
  // the path's own limit is set before the body is read.
  if (path.empty()) return kProfileSyncBodyLimit;
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the rest of the path.
  if (path.rfind("/account/", 0) == 0 || path == "/guest/session") return kAccountBodyLimit;
  if (path == "/profile/sync") return kProfileSyncBodyLimit;
  return kDefaultBodyLimit;
}

// Runs on the network thread, so it only looks up the route, counts the request and queues it. An
// unknown path gets 404 and a known path with another method gets 405.
void Api::handle(ApiRequest request, Reply reply) {
  const Route* route = nullptr;
  bool path_known = false;
  // The scan does not stop at the first path match, because one path may be listed once per
  // method: /lobbies and /trades each have a GET and a POST entry.
  for (const Route& r : routes()) {
    if (request.path != r.path) continue;
    // Without the fault switch the test route does not exist at all.
    if (r.handler == &Api::fault_control && !faults_.enabled()) continue;
    path_known = true;
    if (request.method == r.method) route = &r;
  }
  if (!route) {
    reply(path_known ? error_answer(405, errors::kMethod) : error_answer(404, errors::kNotFound));
    return;
  }
  // The version check needs no storage: it is answered here, on the network
  // thread, instead of waiting its turn on the worker pool.
  if (route->handler == &Api::version) {
    run(*route, request, reply);
    return;
  }
  // fetch_add returns the count before this request, so with a limit of 100 the request that finds
  // 100 already waiting is refused. Adding first and undoing on refusal keeps two threads from
  // both taking the last place.
  if (pending_requests_.fetch_add(1) >= config_.max_pending_requests) {
    pending_requests_.fetch_sub(1);
    reply(busy_answer(errors::kBusy, 1));
    return;
  }
  // Wrapped before it is queued, so the answer is held until the job and any hash job holding a
  // copy are gone. The refusals above use the plain reply and go out at once.
  reply = reply_when_done(std::move(reply));
  // The slot travels with the job: if the pool discards the job without running it, the slot's
  // destructor still gives the place back.
  boost::asio::post(work_, [this, route, request = std::move(request), reply = std::move(reply),
                            slot = std::make_shared<PendingSlot>(pending_requests_)]() mutable {
    // The place is freed when the job starts, so max_pending_requests limits the requests waiting,
    // not those being worked on.
    slot->release();
    run(*route, request, reply);
  });
}

// Steps shared by the routes: version check, body parsing, then the handler. Exceptions thrown by
// any of them become a logged line and a 500 answer, so none escapes into the thread pool.
void Api::run(const Route& route, ApiRequest& request, Reply& reply) {
  try {
    if (route.needs_version) {
      const VersionPolicy policy = policy_.current();
      // A missing version or protocol is passed as a null pointer, which keeps "not sent" apart
      // from any value the client could send.
      const std::string refusal = version_refusal(policy, request.client_version ? &*request.client_version : nullptr,
                                                  request.protocol_version ? &*request.protocol_version : nullptr);
      if (!refusal.empty()) {
        ApiResponse out;
        out.status = 426;
        // The refusal carries the same policy fields as /client/version, with the reason added
        // under error, so the client does not need a second request to learn the policy.
        out.body = policy_answer(policy, config_.service_version);
        out.body["error"] = refusal;
        reply(std::move(out));
        return;
      }
    }
    Record body = Record::object();
    // A GET body is ignored and a blank body counts as an empty object. Handlers can therefore
    // rely on body being an object and need only check its fields.
    if (route.method != std::string_view("GET") && !fields::trim(request.body).empty()) {
      auto parsed = parse_json(request.body);
      if (!parsed) {
        reply(error_answer(400, errors::kUnreadable));
        return;
      }
      if (!parsed->is_object()) {
        reply(error_answer(400, errors::kNotObject));
        return;
      }
      body = std::move(*parsed);
    }
    (this->*route.handler)(request, body, reply);
  } catch (const std::exception& e) {
    log_line(std::string("internal error on ") + route.path + ": " + e.what());
    reply(error_answer(500, errors::kInternal));
  } catch (...) {
    log_line(std::string("internal error on ") + route.path);
    reply(error_answer(500, errors::kInternal));
  }
}

// Resolves the bearer token to its session and account inside the caller's transaction. On failure
// it returns nothing and fills denied: 401 when the sign-in is not valid, a storage failure when
// the lookup itself broke.
std::optional<Api::Auth> Api::authenticate(StorageTransaction& tx, const ApiRequest& request, ApiResponse& denied) {
  const auto token = bearer_token(request);
  if (!token) {
    denied = error_answer(401, errors::kSignIn);
    return std::nullopt;
  }
  // Sessions are stored under the SHA-256 of the token, so the token is hashed before the lookup.
  // The failure check must come before the empty check, or a storage error would tell a signed-in
  // player to sign in again.
  auto session = tx.session(sha256_hex(*token));
  if (tx.failed()) {
    denied = storage_failure();
    return std::nullopt;
  }
  // A session whose expiry equals the current millisecond already counts as expired.
  if (!session || session->expires_at_ms <= unix_ms()) {
    denied = error_answer(401, errors::kSignIn);
    return std::nullopt;
  }
  auto account = tx.account_by_id(session->account_id);
  if (tx.failed()) {
    denied = storage_failure();
    return std::nullopt;
  }
  if (!account) {
    denied = error_answer(401, errors::kSignIn);
    return std::nullopt;
  }
  return Auth{std::move(*session), std::move(*account)};
}

// Queues a slow password hash on the hashing pool. If it returns false, the busy answer has
// already been given and the job will not run. The job runs after the calling handler may have
// returned, so it must own copies of everything it uses, including the reply.
bool Api::hash_later(const ApiRequest& request, Reply& reply, std::function<void()> job) {
  // One address keeps at most a couple of hashes in the pool, so a guesser
  // cannot fill it and hold up everybody else's sign-in.
  if (!limits_.begin_hash(request.client_address)) {
    reply(busy_answer(errors::kBusy, 1));
    return false;
  }
  // The address was already counted by begin_hash, so a refusal here must undo both counters;
  // otherwise that address would keep a place for a hash that never ran.
  if (pending_hashes_.fetch_add(1) >= config_.max_pending_hashes) {
    pending_hashes_.fetch_sub(1);
    limits_.end_hash(request.client_address);
    reply(busy_answer(errors::kBusy, 1));
    return false;
  }
  boost::asio::post(hashing_, [this, address = request.client_address, job = std::move(job)]() {
    // The queue count drops when the job starts, while the address's place is kept until the job
    // ends. The first limits waiting hashes, the second limits the waiting and running hashes of
    // one address.
    pending_hashes_.fetch_sub(1);
    // Gives the address's place back on normal return and on an exception alike. It refers to the
    // address stored in the surrounding lambda, which outlives it.
    struct EndHash {
      AddressLimits& limits;
      const std::string& address;
      ~EndHash() { limits.end_hash(address); }
    } end_hash{limits_, address};
    try {
      job();
    } catch (const std::exception& e) {
      log_line(std::string("internal error while hashing: ") + e.what());
    }
  });
  return true;
}

// Builds the answer for an injected fault from the same helpers as the real refusals, so 426, 401
// and 429 have the shape a client meets in normal running. The 426 and 401 cases must come before
// the general ones, which would give them another text.
ApiResponse Api::fault_answer(int status) {
  if (status == 426) {
    ApiResponse out;
    out.status = 426;
    out.body = policy_answer(policy_.current(), config_.service_version);
    out.body["error"] = "This version of the game can no longer play online. Please update the game.";
    return out;
  }
  if (status == 401) return error_answer(401, errors::kSignIn);
  if (status == 429) return busy_answer(errors::kBusy, 1);
  if (status >= 500) return error_answer(status, errors::kUnavailable);
  return error_answer(status, "The online service refused the request.");
}

void Api::purge_expired_sessions() {
  auto tx = storage_.begin(true);
  const int removed = tx->delete_expired_sessions(unix_ms());
  // A negative count signals failure, and the removal takes effect only if the commit succeeds
  // too. Zero removed sessions are committed without a log line.
  if (removed < 0 || !tx->commit()) return log_line("could not remove expired sessions");
  if (removed > 0) log_line("removed " + std::to_string(removed) + " expired sessions");
}

// Deletes guests idle for longer than guest_idle_ms in batches of 500. With 1,200 such guests the
// rounds remove 500, 500 and 200, and the short third batch ends the loop. Batches already
// committed stay removed if a later one fails, and total counts just those.
void Api::purge_idle_guests() {
  constexpr int kBatch = 500;
  const std::int64_t since = unix_ms() - config_.guest_idle_ms;
  int total = 0;
  // Small batches, each its own transaction, so requests get the database in between.
  for (int round = 0; round < 10'000; ++round) {
    auto tx = storage_.begin(true);
    const int removed = tx->delete_idle_guests(since, kBatch);
    if (removed < 0 || !tx->commit()) {
      log_line("could not remove unused guests");
      break;
    }
    total += removed;
    if (removed < kBatch) break;
  }
  if (total > 0) log_line("removed " + std::to_string(total) + " unused guests");
}

// The common body of the sign-in answers. An empty token leaves the token field out, which
// account_session uses because the client already holds its token and storage has only the hash.
Record Api::session_answer(const Account& account, const std::string& token, std::int64_t expires_at_ms,
                           const Record& profile) {
  Record out = Record::object();
  Record session = Record::object();
  if (!token.empty()) session["token"] = token;
  session["expires_at"] = expires_at_ms;
  out["session"] = std::move(session);
  out["account"] = account_record(account);
  out["profile"] = profile;
  return out;
}

// Tries the economy's view first, then the stored profile if it is an object, then a default one.
// A failed read can also end in the default, so callers check the transaction's failed() before
// sending the result.
Record Api::profile_for(StorageTransaction& tx, const Account& account, std::int64_t) {
  if (auto economy = economy_profile_answer(tx, account)) return *economy;
  auto stored = tx.profile(account.id);
  if (stored && stored->is_object()) return *stored;
  return default_profile(account, account.last_device_id.empty() ? account.id : account.last_device_id);
}

// ---- requests -------------------------------------------------------------

void Api::version(const ApiRequest&, const Record&, Reply& reply) {
  reply(ok_answer(policy_answer(policy_.current(), config_.service_version)));
}

// Signs a guest in by key, creating the guest when the key is new. Repeating the call with the
// same key opens a new session on the same guest and updates its name and device if they differ.
void Api::guest_session(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto device = fields::device_id(body);
  if (!device) return reply(error_answer(400, errors::kDeviceId));
  const auto key = fields::guest_key(body);
  if (!key) return reply(error_answer(400, errors::kGuestKey));
  const auto name = fields::player_name(body);
  if (!name) return reply(error_answer(400, errors::kName));

  const std::string token = new_token();
  if (token.empty()) return reply(error_answer(500, errors::kInternal));
  const std::int64_t now = unix_ms();
  // Only the hash of the guest key is stored and looked up, as with session tokens.
  const std::string key_hash = sha256_hex(*key);

  // A new guest counts against its address's hourly allowance.
  {
    // A reading transaction decides whether the allowance applies, so a refused address does not
    // take the write lock. take_guest returns the seconds to wait, with 0 meaning allowed.
    auto read = storage_.begin(false);
    const auto known = read->guest_by_key(key_hash);
    if (read->failed()) return reply(storage_failure());
    if (!known) {
      if (const int wait = limits_.take_guest(request.client_address)) return reply(busy_answer(errors::kTooManyGuests, wait));
    }
  }
  auto tx = storage_.begin(true);
  // Looked up again under the write transaction, because another request with the same key may
  // have created the guest since the first read.
  auto account = tx->guest_by_key(key_hash);
  if (tx->failed()) return reply(storage_failure());
  if (!account) {
    Account fresh;
    fresh.id = new_account_id();
    if (fresh.id.empty()) return reply(error_answer(500, errors::kInternal));
    fresh.kind = "guest";
    fresh.display_name = *name;
    fresh.created_at_ms = now;
    fresh.guest_key_hash = key_hash;
    fresh.last_device_id = *device;
    const WriteResult written = tx->insert_account(fresh);
    // A duplicate here means another request made this guest at the same moment.
    if (written == WriteResult::duplicate) return reply(error_answer(409, errors::kRetry));
    if (written != WriteResult::ok) return reply(storage_failure());
    // Account, profile and session are written in one transaction, so an error on the way does not
    // leave a guest without a profile.
    if (!tx->put_profile(fresh.id, default_profile(fresh, *device), now)) return reply(storage_failure());
    account = std::move(fresh);
  } else if (account->display_name != *name || account->last_device_id != *device) {
    account->display_name = *name;
    account->last_device_id = *device;
    if (tx->update_account(*account) != WriteResult::ok) return reply(storage_failure());
  }
  Session session;
  session.token_hash = sha256_hex(token);
  session.account_id = account->id;
  session.created_at_ms = now;
  session.expires_at_ms = now + config_.session_lifetime_ms;
  session.device_id = *device;
  if (!tx->insert_session(session, config_.sessions_per_account)) return reply(storage_failure());
  const Record profile = profile_for(*tx, *account, now);
  // The token is sent only after the commit succeeded; a client must not receive a token whose
  // session was not stored.
  if (tx->failed() || !tx->commit()) return reply(storage_failure());
  reply(ok_answer(session_answer(*account, token, session.expires_at_ms, profile)));
}

void Api::account_register(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto device = fields::device_id(body);
  if (!device) return reply(error_answer(400, errors::kDeviceId));
  const auto username = fields::username(body);
  if (!username) return reply(error_answer(400, errors::kUsername));
  const auto password = fields::password(body, "password");
  if (!password) return reply(error_answer(400, errors::kPassword));
  if (const Record* sales = find_field(body, "pending_gear_sales"); sales && !sales->is_array()) {
    return reply(error_answer(400, errors::kGearSales));
  }
  {
    auto tx = storage_.begin(false);
    // An early refusal that saves the hash and leaves the address's allowance untouched. It does
    // not reserve the name: the duplicate result of the insert in finish_new_account decides
    // between two simultaneous registrations.
    const auto taken = tx->account_by_username(fields::lower_ascii(*username));
    if (tx->failed()) return reply(storage_failure());
    if (taken) return reply(error_answer(409, errors::kUsernameTaken));
  }
  // A new account is a new identity too: it counts against the address's hourly allowance.
  if (const int wait = limits_.take_guest(request.client_address)) return reply(busy_answer(errors::kTooManyAccounts, wait));
  Bytes salt = random_bytes(kSaltBytes);
  if (salt.empty()) return reply(error_answer(500, errors::kInternal));
  // The body is copied because run() owns the original and may have returned before the job
  // starts. The empty token hash tells finish_new_account to create a new account rather than
  // promote a guest.
  hash_later(request, reply, [this, body, username = *username, password = *password, salt, reply]() mutable {
    Bytes hash = pbkdf2_sha256(password, salt, config_.password_iterations);
    if (hash.empty()) return reply(error_answer(500, errors::kInternal));
    finish_new_account(body, username, std::string(), salt, hash, reply);
  });
}

// Turns the signed-in guest into a named account. The fields are read first but judged only after
// authentication, so a caller without a valid session gets the sign-in answer before any complaint
// about its input.
void Api::account_promote(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto username = fields::username(body);
  const auto password = fields::password(body, "password");
  const auto device = fields::device_id(body);
  std::string guest_token_hash;
  {
    auto tx = storage_.begin(false);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    if (auth->account.kind != "guest") return reply(error_answer(409, errors::kAlreadyAccount));
    if (!device) return reply(error_answer(400, errors::kDeviceId));
    if (!username) return reply(error_answer(400, errors::kUsername));
    if (!password) return reply(error_answer(400, errors::kPassword));
    if (const Record* sales = find_field(body, "pending_gear_sales"); sales && !sales->is_array()) {
      return reply(error_answer(400, errors::kGearSales));
    }
    const auto taken = tx->account_by_username(fields::lower_ascii(*username));
    if (tx->failed()) return reply(storage_failure());
    if (taken) return reply(error_answer(409, errors::kUsernameTaken));
    // Only the hash of the guest's session goes on to the hash job. finish_new_account uses it to
    // find the guest again and to remove that session.
    guest_token_hash = auth->session.token_hash;
  }
  Bytes salt = random_bytes(kSaltBytes);
  if (salt.empty()) return reply(error_answer(500, errors::kInternal));
  hash_later(request, reply, [this, body, username = *username, password = *password, salt, guest_token_hash, reply]() mutable {
    Bytes hash = pbkdf2_sha256(password, salt, config_.password_iterations);
    if (hash.empty()) return reply(error_answer(500, errors::kInternal));
    finish_new_account(body, username, guest_token_hash, salt, hash, reply);
  });
}

// The shared end of register and promote, run on the hashing pool once the password hash is ready.
// A non-empty token_owner_hash means promotion of the guest behind that session; an empty one
// means a new account. Either way the account change, the new session and the profile read share
// one write transaction.
void Api::finish_new_account(const Record& body, std::string username, std::string token_owner_hash, Bytes salt,
                             Bytes hash, Reply reply) {
  const std::string device = fields::device_id(body).value_or("");
  const std::string token = new_token();
  if (token.empty()) return reply(error_answer(500, errors::kInternal));
  const std::int64_t now = unix_ms();

  auto tx = storage_.begin(true);
  Account account;
  if (!token_owner_hash.empty()) {
    // Promotion: the guest keeps its id and profile and becomes an account.
    const auto session = tx->session(token_owner_hash);
    if (tx->failed()) return reply(storage_failure());
    // The checks made in account_promote are repeated, because while the hash was computed the
    // session may have expired or been signed out, or another request may have promoted the guest.
    if (!session || session->expires_at_ms <= now) return reply(error_answer(401, errors::kSignIn));
    auto guest = tx->account_by_id(session->account_id);
    if (tx->failed()) return reply(storage_failure());
    if (!guest) return reply(error_answer(401, errors::kSignIn));
    if (guest->kind != "guest") return reply(error_answer(409, errors::kAlreadyAccount));
    account = std::move(*guest);
    account.kind = "account";
    account.username = username;
    // The lower-case form is the key used for lookups, so a player who registers as "Anna" can
    // sign in as "anna", while username keeps the spelling for display.
    account.username_key = fields::lower_ascii(username);
    account.password_salt = salt;
    account.password_hash = hash;
    // Stored with the account so that later checks repeat the same work factor. Changing the
    // setting then affects new hashes without making the existing ones unusable.
    account.password_iterations = config_.password_iterations;
    // The device's guest key no longer opens this account; only the password does.
    account.guest_key_hash.clear();
    if (!device.empty()) account.last_device_id = device;
    const WriteResult written = tx->update_account(account);
    if (written == WriteResult::duplicate) return reply(error_answer(409, errors::kUsernameTaken));
    if (written != WriteResult::ok) return reply(storage_failure());
    // The guest's old token stops working in the same commit that brings the new one, so the
    // device has to switch to the token in this answer.
    if (!tx->delete_session(token_owner_hash)) return reply(storage_failure());
  } else {
    account.id = new_account_id();
    if (account.id.empty()) return reply(error_answer(500, errors::kInternal));
    account.kind = "account";
    account.username = username;
    account.username_key = fields::lower_ascii(username);
    account.display_name = username;
    account.created_at_ms = now;
    account.password_salt = salt;
    account.password_hash = hash;
    account.password_iterations = config_.password_iterations;
    account.last_device_id = device;
    const WriteResult written = tx->insert_account(account);
    if (written == WriteResult::duplicate) return reply(error_answer(409, errors::kUsernameTaken));
    if (written != WriteResult::ok) return reply(storage_failure());
    if (!tx->put_profile(account.id, default_profile(account, device.empty() ? account.id : device), now)) return reply(storage_failure());
  }
  Session session;
  session.token_hash = sha256_hex(token);
  session.account_id = account.id;
  session.created_at_ms = now;
  session.expires_at_ms = now + config_.session_lifetime_ms;
  session.device_id = device;
  if (!tx->insert_session(session, config_.sessions_per_account)) return reply(storage_failure());
  const Record profile = profile_for(*tx, account, now);
  if (tx->failed() || !tx->commit()) return reply(storage_failure());
  log_line(std::string(token_owner_hash.empty() ? "account registered: " : "guest promoted to account: ") + account.id);
  Record answer = session_answer(account, token, session.expires_at_ms, profile);
  // Offline gear sales are settled with the economy; none is acknowledged yet.
  answer["gear_sales"] = Record::array();
  reply(ok_answer(std::move(answer)));
}

// An unusable username or password is not refused on its own: it goes through the hash and ends in
// the same wrong-login answer as a bad password. Only the device id is checked up front.
void Api::account_login(const ApiRequest& request, const Record& body, Reply& reply) {
  const auto device = fields::device_id(body);
  if (!device) return reply(error_answer(400, errors::kDeviceId));
  const auto username = fields::username(body);
  const auto password = fields::password(body, "password");
  const std::string account_key = username ? fields::lower_ascii(*username) : std::string();
  // Checked before the account lookup and the hash, so a throttled caller costs neither. The key
  // is the lower-case name, so attempts with different capitals count together.
  if (const int wait = throttle_.wait_seconds(account_key, request.client_address)) {
    return reply(busy_answer(errors::kTooManySignIns, wait));
  }
  std::optional<Account> account;
  if (username) {
    auto tx = storage_.begin(false);
    account = tx->account_by_username(fields::lower_ascii(*username));
    if (tx->failed()) return reply(storage_failure());
  }
  // An unknown user costs the same hashing time as a known one.
  const bool known = account && account->kind == "account" && !account->password_hash.empty() && password;
  // Read before the lambda capture below moves account away.
  Bytes salt = known ? account->password_salt : dummy_salt_;
  const int iterations = known ? account->password_iterations : config_.password_iterations;
  // The placeholder only gives the hash something to work on. A missing password already makes
  // known false, so it cannot match an account.
  std::string attempt = password.value_or(std::string("-"));
  hash_later(request, reply, [this, known, account = std::move(account), salt, iterations, attempt, device = *device,
                     account_key, address = request.client_address, reply]() mutable {
    const Bytes hash = pbkdf2_sha256(attempt, salt, iterations > 0 ? iterations : config_.password_iterations);
    // known is tested first because account may be empty when it is false. The hashes are compared
    // in constant time, so the duration does not show how many leading bytes agree.
    if (!known || !equal_constant_time(hash, account->password_hash)) {
      throttle_.failed(account_key, address);
      return reply(error_answer(401, errors::kWrongLogin));
    }
    throttle_.succeeded(account_key, address);
    const std::string token = new_token();
    if (token.empty()) return reply(error_answer(500, errors::kInternal));
    const std::int64_t now = unix_ms();
    auto tx = storage_.begin(true);
    // The account is read again inside the write transaction, since the copy that was checked
    // dates from before the hash. It may have been deleted or given a new password in between.
    auto current = tx->account_by_id(account->id);
    if (tx->failed()) return reply(storage_failure());
    // The password changed while this attempt was being checked.
    if (!current || current->password_hash != account->password_hash) {
      return reply(error_answer(401, errors::kWrongLogin));
    }
    if (current->last_device_id != device) {
      current->last_device_id = device;
      if (tx->update_account(*current) != WriteResult::ok) return reply(storage_failure());
    }
    Session session;
    session.token_hash = sha256_hex(token);
    session.account_id = current->id;
    session.created_at_ms = now;
    session.expires_at_ms = now + config_.session_lifetime_ms;
    session.device_id = device;
    if (!tx->insert_session(session, config_.sessions_per_account)) return reply(storage_failure());
    const Record profile = profile_for(*tx, *current, now);
    if (tx->failed() || !tx->commit()) return reply(storage_failure());
    reply(ok_answer(session_answer(*current, token, session.expires_at_ms, profile)));
  });
}

// Replaces the password of the signed-in account, keeps the current session and ends the others.
// The authentication transaction closes before any hashing, so the database is not held during the
// slow part.
void Api::account_password(const ApiRequest& request, const Record& body, Reply& reply) {
  Auth auth;
  {
    auto tx = storage_.begin(false);
    auto found = authenticate(*tx, request, reply);
    if (!found) return;
    auth = std::move(*found);
  }
  if (auth.account.kind != "account" || auth.account.password_hash.empty()) {
    return reply(error_answer(403, errors::kGuestPassword));
  }
  // The key is built from the account id, whereas login uses the lower-case username, so wrong
  // current passwords are counted under a key of their own.
  const std::string throttle_key = "id:" + auth.account.id;
  if (const int wait = throttle_.wait_seconds(throttle_key, request.client_address)) {
    return reply(busy_answer(errors::kTooManySignIns, wait));
  }
  // The current password is taken as any text and only compared with the stored hash; the rules
  // for new passwords are applied to new_password alone.
  const auto current = get_string(body, "current_password");
  if (!current) return reply(error_answer(403, errors::kWrongPassword));
  const auto fresh = fields::password(body, "new_password");
  if (!fresh) return reply(error_answer(400, errors::kPassword));
  Bytes new_salt = random_bytes(kSaltBytes);
  if (new_salt.empty()) return reply(error_answer(500, errors::kInternal));
  hash_later(request, reply, [this, auth = std::move(auth), current = *current, fresh = *fresh, new_salt, throttle_key,
                              address = request.client_address, reply]() mutable {
    // Uses the salt and iteration count stored with the account. The new hash further down uses
    // the fresh salt and the configured count, so a password change also moves the account to the
    // current setting.
    const Bytes check = pbkdf2_sha256(current, auth.account.password_salt, auth.account.password_iterations);
    if (!equal_constant_time(check, auth.account.password_hash)) {
      throttle_.failed(throttle_key, address);
      return reply(error_answer(403, errors::kWrongPassword));
    }
    throttle_.succeeded(throttle_key, address);
    const Bytes new_hash = pbkdf2_sha256(fresh, new_salt, config_.password_iterations);
    if (new_hash.empty()) return reply(error_answer(500, errors::kInternal));
    auto tx = storage_.begin(true);
    const auto session = tx->session(auth.session.token_hash);
    auto account = tx->account_by_id(auth.account.id);
    if (tx->failed()) return reply(storage_failure());
    if (!session || !account) return reply(error_answer(401, errors::kSignIn));
    // The stored hash must still be the one that was checked. If two changes run at once, the
    // second to reach this point gets 409 instead of overwriting a password it never verified.
    if (account->password_hash != auth.account.password_hash) return reply(error_answer(409, errors::kRetry));
    account->password_salt = new_salt;
    account->password_hash = new_hash;
    account->password_iterations = config_.password_iterations;
    if (tx->update_account(*account) != WriteResult::ok) return reply(storage_failure());
    // In the same transaction as the new hash, so the other devices are signed out exactly when
    // the new password takes effect.
    if (!tx->delete_other_sessions(account->id, auth.session.token_hash)) return reply(storage_failure());
    if (!tx->commit()) return reply(storage_failure());
    log_line("password changed for " + account->id + "; other sessions signed out");
    Record out = Record::object();
    out["ok"] = true;
    out["message"] = "Password changed. Other signed-in devices were signed out.";
    reply(ok_answer(std::move(out)));
  });
}

void Api::account_logout(const ApiRequest& request, const Record&, Reply& reply) {
  // The token is checked on a reading connection; only a real session
  // takes the write lock.
  std::string token_hash;
  std::string account_id;
  {
    auto read = storage_.begin(false);
    const auto auth = authenticate(*read, request, reply);
    if (!auth) return;
    token_hash = auth->session.token_hash;
    account_id = auth->account.id;
  }
  auto tx = storage_.begin(true);
  // Removing the session and resetting the last-seen time commit together. The stored 0 keeps the
  // account offline even if the in-memory sign-out mark is later dropped.
  if (!tx->delete_session(token_hash) || !tx->set_last_seen(account_id, 0) || !tx->commit())
    return reply(storage_failure());
  // Done after the commit, so a failed sign-out leaves the presence in memory as it was.
  presence_.forget(account_id);
  Record out = Record::object();
  out["ok"] = true;
  out["message"] = "Signed out.";
  reply(ok_answer(std::move(out)));
}

void Api::account_session(const ApiRequest& request, const Record&, Reply& reply) {
  std::optional<Auth> auth;
  Record profile;
  const std::int64_t now = unix_ms();
  {
    auto read = storage_.begin(false);
    auth = authenticate(*read, request, reply);
    if (!auth) return;
    profile = profile_for(*read, auth->account, now);
    if (read->failed()) return reply(storage_failure());
  }
  // The expiry moves on at most once a minute: a session refreshed again
  // and again writes nothing.
  std::int64_t expires = auth->session.expires_at_ms;
  // The left side is the time since the expiry was last moved. If it was set at moment T, a call
  // 45 seconds later gives 45,000 and writes nothing, while one 60 seconds later gives 60,000 and
  // extends the session.
  if (now + config_.session_lifetime_ms - expires >= 60'000) {
    expires = now + config_.session_lifetime_ms;
    auto tx = storage_.begin(true);
    // The session may have been signed out since the reading transaction ended. It is looked up
    // again, so a session that is gone gets 401 instead of a new expiry.
    const auto still = tx->session(auth->session.token_hash);
    if (tx->failed()) return reply(storage_failure());
    if (!still) return reply(error_answer(401, errors::kSignIn));
    if (!tx->set_session_expiry(auth->session.token_hash, expires) || !tx->commit()) return reply(storage_failure());
  }
  reply(ok_answer(session_answer(auth->account, std::string(), expires, profile)));
}

void Api::account_heartbeat(const ApiRequest& request, const Record&, Reply& reply) {
  std::string account_id;
  {
    auto tx = storage_.begin(false);
    const auto auth = authenticate(*tx, request, reply);
    if (!auth) return;
    account_id = auth->account.id;
  }
  // Presence works in whole seconds, unlike the millisecond times of sessions and accounts.
  const std::int64_t now_s = unix_ms() / 1000;
  // Most beats can stay in memory: the write lock is taken only when the board says a stored value
  // is due. persisted() follows the commit, so a failed write is asked for again.
  if (presence_.beat(account_id, now_s)) {
    auto tx = storage_.begin(true);
    if (!tx->set_last_seen(account_id, now_s) || !tx->commit()) return reply(storage_failure());
    presence_.persisted(account_id, now_s);
  }
  Record out = Record::object();
  out["online"] = true;
  out["last_seen"] = now_s;
  reply(ok_answer(std::move(out)));
}

void Api::fault_control(const ApiRequest&, const Record& body, Reply& reply) {
  // Clearing comes before adding, so one request can replace the whole plan.
  if (bool_or(body, "clear", false)) faults_.clear();
  if (const Record* list = get_array(body, "faults")) {
    for (const Record& spec : *list) {
      std::string error;
      // The list is handled in order and stops at the first refused entry; entries before it have
      // already been added. A non-text entry leaves error empty and gets the fixed message.
      if (!spec.is_string() || !faults_.add(spec.get<std::string>(), error)) {
        return reply(error_answer(400, error.empty() ? "a fault is written as text" : error));
      }
    }
  }
  Record out = Record::object();
  out["ok"] = true;
  reply(ok_answer(std::move(out)));
}

// Decides whether a socket may open: status 101 accepts it, other statuses refuse. It repeats the
// version check of run() because sockets do not go through the route table and send their version
// in the query.
void Api::authenticate_socket(ApiRequest request, Reply reply) {
  // The socket says its version in its query.
  const VersionPolicy policy = policy_.current();
  const auto version = fields::query_value(request.query, "client_version");
  const auto protocol = fields::query_value(request.query, "protocol");
  const std::string refusal =
      version_refusal(policy, version ? &*version : nullptr, protocol ? &*protocol : nullptr);
  if (!refusal.empty()) {
    ApiResponse out;
    out.status = 426;
    out.body = policy_answer(policy, config_.service_version);
    out.body["error"] = refusal;
    return reply(std::move(out));
  }
  // A match socket opens only with the socket token of a seat in a lobby. A
  // test service (fault injection on) takes a query without a lobby as an
  // echo peer.
  const auto lobby_id = fields::query_value(request.query, "lobby_id");
  if (!lobby_id && faults_.enabled()) {
    ApiResponse out;
    out.status = 101;
    return reply(std::move(out));
  }
  const auto device_id = fields::query_value(request.query, "device_id");
  const auto token = fields::query_value(request.query, "token");
  // lobby_events_ is a pointer that may be null, and no seat can then be checked. Missing fields,
  // a null pointer and a rejected token all give the same 401 answer.
  if (!lobby_id || !device_id || !token || !lobby_events_) return reply(error_answer(401, errors::kBadSocket));
  const auto grant = lobby_events_->authorize(*lobby_id, *device_id, *token);
  if (!grant) return reply(error_answer(401, errors::kBadSocket));
  ApiResponse out;
  out.status = 101;
  // The ids are taken from the grant and not from the query, so the code that opens the socket
  // works with what the token was issued for.
  out.body["lobby_id"] = grant->lobby_id;
  out.body["device_id"] = grant->device_id;
  out.body["account_id"] = grant->account_id;
  reply(std::move(out));
}

}  // namespace vg::service
