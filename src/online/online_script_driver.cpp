/*
 * Runs scripted online commands one at a time and turns the client's asynchronous signals into
 * waits that can pass or time out. Signal handlers file each notification in a queue under its
 * name. A typical command waits until the channel is idle, discards old completions, starts an
 * operation, then runs frames until its own completion turns up in the queue. Commands live in one
 * table shared by the whole process, filled when the first driver is constructed. The driver
 * either owns a client and profile or borrows those of a running game, and commands work the same
 * way in both cases.
 */
#include "online/online_script_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage_paths.h"

namespace vg {

namespace {

// Serves both as the step handed to the client on each update and as the shortest time a frame
// takes.
constexpr double FRAME_SECONDS = 1.0 / 60.0;
constexpr std::size_t MAX_SCRIPT_LINE = 64 * 1024;
constexpr std::size_t MAX_SCRIPT_LINES = 10000;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A value outside the range is replaced by the fallback, not clamped: with a fallback of 15, a
// script asking for 0 or 601 gets 15, while 600 is kept.
double timeout_of(const Record& command, double fallback) {
  const auto value = get_number(command, "timeout_s");
  return value && *value > 0 && *value <= 600 ? *value : fallback;
}

// Every key of the filter must be present with an equal value, and extra fields are ignored.
// {"action": "list"} therefore matches a completion that also carries a message. An empty filter,
// or one that isn't an object, matches everything.
bool fields_match(const Record& fields, const Record& filter) {
  if (!filter.is_object()) return true;
  for (const auto& [key, value] : filter.items()) {
    const Record* have = find_field(fields, key);
    if (!have || *have != value) return false;
  }
  return true;
}

// The row of `list` whose person (`key`, or the row itself) has this username.
const Record* row_named(const Record& list, const char* key, const std::string& username) {
  // Names compare without regard to case. The returned pointer points into `list`, so the caller
  // must keep that list alive while it uses the row.
  if (!list.is_array()) return nullptr;
  for (const Record& row : list) {
    const Record* who = key ? get_object(row, key) : &row;
    if (who && lower(string_or(*who, "username", "")) == lower(username)) return &row;
  }
  return nullptr;
}

// Runs an operation and waits for its completion notification.
bool complete(OnlineScriptDriver& d, const std::string& signal, const std::string& action,
              const std::function<void()>& start, Record& result, double timeout_s) {
  // Settling comes before the drain below because its frames can still deliver completions of
  // earlier work. Draining first would leave those in the queue, to be mistaken for the answer to
  // this operation.
  if (!d.settle()) {
    result["message"] = "the channel stayed busy";
    return false;
  }
  const Record filter{{"action", action}};
  while (d.take(signal, filter)) {
  }
  // A completion emitted inside start() is not lost: the handler queues it, and frames_until tests
  // its condition before running the first frame.
  start();
  std::optional<Record> done;
  const bool arrived = d.frames_until([&] { return (done = d.take(signal, filter)).has_value(); }, timeout_s);
  if (!arrived) {
    result["message"] = "no " + signal + " for " + action;
    return false;
  }
  result["message"] = string_or(*done, "message", "");
  return bool_or(*done, "success", false);
}

// Fetches the friend list and waits for it; false when it failed.
bool fetch_friends(OnlineScriptDriver& d, Record& result) {
  return complete(d, "friend_action_completed", "list", [&] { d.client().fetch_friends(); }, result, 15.0);
}

// Both constructors call this, and the static flag makes later calls do nothing. Registration
// replaces entries of the same name, so a command below wins over one of that name from the four
// groups registered first.
void register_builtin_commands() {
  static bool done = false;
  if (done) return;
  done = true;
  using D = OnlineScriptDriver;
  register_lobby_script_commands();
  register_party_script_commands();
  register_trade_script_commands();
  register_economy_script_commands();

  D::register_command("online", [](D& d, const Record& c, Record& r) {
    // The outcome of the wait is ignored. Success depends only on can_use_online() afterwards, and
    // the reported status is whatever the check has reached by then.
    d.client().check_client_version();
    d.frames_until([&] { return version_word_of(d.client().version_status()) != VersionWord::Checking; },
                   timeout_of(c, 15.0));
    r["status"] = string_or(d.client().version_status(), "status", "");
    return d.client().can_use_online();
  });
  D::register_command("guest", [](D& d, const Record& c, Record& r) {
    // The version check is skipped when the client can already go online. Its wait has a fixed 15
    // seconds; the script's timeout_s covers only the wait for the identity further down.
    if (!d.client().can_use_online()) {
      d.client().check_client_version();
      d.frames_until([&] { return version_word_of(d.client().version_status()) != VersionWord::Checking; }, 15.0);
    }
    d.client().ensure_guest_identity();
    const bool ok = d.frames_until(
        [&] { return d.client().has_online_identity() && d.client().canonical_identity_ready(); }, timeout_of(c, 15.0));
    // Lets requests still in flight finish before the account is read. A channel that stays busy
    // does not change `ok`.
    d.settle();
    r["guest"] = d.client().is_guest_identity();
    r["account"] = d.client().account_metadata();
    return ok;
  });
  D::register_command("register", [](D& d, const Record& c, Record& r) {
    const std::string user = string_or(c, "username", ""), pass = string_or(c, "password", "");
    const bool ok = complete(d, "auth_action_completed", "register",
                             [&] { d.client().register_account(user, pass); }, r, timeout_of(c, 20.0));
    // Reported on failure too, so the output shows which account the client holds after a refused
    // registration.
    r["account"] = d.client().account_metadata();
    return ok;
  });
  D::register_command("login", [](D& d, const Record& c, Record& r) {
    const std::string user = string_or(c, "username", ""), pass = string_or(c, "password", "");
    const bool ok = complete(d, "auth_action_completed", "login", [&] { d.client().login_account(user, pass); }, r,
                             timeout_of(c, 20.0));
    r["account"] = d.client().account_metadata();
    return ok;
  });
  D::register_command("password", [](D& d, const Record& c, Record& r) {
    const std::string now = string_or(c, "current", ""), next = string_or(c, "new", "");
    return complete(d, "auth_action_completed", "password_change",
                    [&] { d.client().change_account_password(now, next); }, r, timeout_of(c, 20.0));
  });
  D::register_command("logout", [](D& d, const Record&, Record& r) {
    // Success is judged by the identity being gone, not by a completion. Settling first keeps
    // earlier requests from overlapping the logout, and settling again lets whatever it started
    // finish before the check.
    d.settle();
    d.client().logout_account();
    d.settle();
    r["online_identity"] = d.client().has_online_identity();
    return !d.client().has_online_identity();
  });
  D::register_command("friends", [](D& d, const Record&, Record& r) {
    const bool ok = fetch_friends(d, r);
    r["lists"] = d.last_friends();
    return ok;
  });
  // Retries while the service answers "no such player" (the other process
  // may not have made its account yet), until the timeout.
  D::register_command("friend_request", [](D& d, const Record& c, Record& r) {
    const std::string user = string_or(c, "username", "");
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_of(c, 10.0));
    while (true) {
      // Any failure leads to another try, including a missing completion. The deadline is looked
      // at only after an attempt, so at least one is made, and one begun just before the deadline
      // still runs to its own end.
      if (complete(d, "friend_action_completed", "request", [&] { d.client().send_friend_request(user); }, r, 15.0))
        return true;
      if (std::chrono::steady_clock::now() > end) return false;
      // A condition that never holds makes this a half-second pause during which the client keeps
      // being updated, which a plain sleep would not do.
      d.frames_until([] { return false; }, 0.5);
    }
  });
  D::register_command("friend_respond", [](D& d, const Record& c, Record& r) {
    std::string id = string_or(c, "request_id", "");
    if (id.empty()) {
      if (!fetch_friends(d, r)) return false;
      // A local copy, because `row` points into it. The id is copied out of the row before this
      // list goes out of scope.
      const Record incoming = d.last_friends().value("incoming", Record::array());
      const Record* row = row_named(incoming, "from", string_or(c, "from", ""));
      if (!row) {
        r["message"] = "no request from " + string_or(c, "from", "");
        return false;
      }
      id = string_or(*row, "id", "");
    }
    // A script that leaves out "accept" accepts the request.
    const bool accept = bool_or(c, "accept", true);
    return complete(d, "friend_action_completed", "respond",
                    [&] { d.client().respond_friend_request(id, accept); }, r, 15.0);
  });
  D::register_command("friend_remove", [](D& d, const Record& c, Record& r) {
    const std::string target = string_or(c, "target", "");
    return complete(d, "friend_action_completed", "remove", [&] { d.client().remove_friend(target); }, r, 15.0);
  });
  // Fetches the list every half second until it shows what `until` asks:
  // {"friend": name, "online": bool}, {"incoming_from": name} or {"no_friend": name}.
  D::register_command("poll_friends", [](D& d, const Record& c, Record& r) {
    const Record until = c.value("until", Record::object());
    // Only the first key found counts, in the order friend, incoming_from, no_friend. With none of
    // them, the first successful fetch is enough.
    auto satisfied = [&] {
      const Record& lists = d.last_friends();
      const Record friends = lists.value("friends", Record::array());
      if (const auto name = get_string(until, "friend")) {
        const Record* row = row_named(friends, nullptr, *name);
        if (!row) return false;
        const auto online = get_bool(until, "online");
        // Without "online" in the condition, being on the list suffices. A row with no online
        // field counts as offline.
        return !online || bool_or(*row, "online", false) == *online;
      }
      if (const auto name = get_string(until, "incoming_from"))
        return row_named(lists.value("incoming", Record::array()), "from", *name) != nullptr;
      if (const auto name = get_string(until, "no_friend")) return row_named(friends, nullptr, *name) == nullptr;
      return true;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_of(c, 20.0));
    while (true) {
      // Each round gets its own record, so messages from earlier polls stay out of the result.
      // Only the last one is copied, and only on timeout.
      Record fetched = Record::object();
      // The fetch must succeed before the list is tested. Otherwise the empty list a driver starts
      // with would satisfy "no_friend" without the service having answered.
      if (fetch_friends(d, fetched) && satisfied()) {
        r["lists"] = d.last_friends();
        return true;
      }
      if (std::chrono::steady_clock::now() > end) {
        r["lists"] = d.last_friends();
        r["message"] = string_or(fetched, "message", "");
        return false;
      }
      d.frames_until([] { return false; }, 0.5);
    }
  });
  // Waits for a notification (optionally one with matching fields, e.g. {"action": "list"}).
  D::register_command("wait", [](D& d, const Record& c, Record& r) {
    const std::string signal = string_or(c, "signal", "");
    const Record filter = c.value("match", Record::object());
    std::optional<Record> got;
    // A matching notification queued before this command also counts and ends the wait at once. It
    // is removed, so a second identical wait needs another one.
    const bool ok = d.frames_until([&] { return (got = d.take(signal, filter)).has_value(); }, timeout_of(c, 10.0));
    if (got) r["fields"] = *got;
    return ok;
  });
  // Two processes meet through files: one makes a file, the other waits for it.
  D::register_command("touch_file", [](D&, const Record& c, Record& r) {
    const std::string path = string_or(c, "path", "");
    // Append mode creates a missing file but keeps the content of an existing one.
    std::ofstream out(path, std::ios::app);
    r["path"] = path;
    return !path.empty() && static_cast<bool>(out);
  });
  D::register_command("wait_file", [](D& d, const Record& c, Record& r) {
    const std::string path = string_or(c, "path", "");
    r["path"] = path;
    // With an error code, exists() answers false on a filesystem error instead of throwing, so the
    // wait simply goes on until its timeout.
    std::error_code ec;
    return !path.empty() &&
           d.frames_until([&] { return std::filesystem::exists(path, ec); }, timeout_of(c, 30.0));
  });
  D::register_command("sleep", [](D& d, const Record& c, Record&) {
    // No value gives 1 second, 90 becomes 60 and -3 becomes 0. At 0 the deadline has already
    // passed at the first check, so no frame runs.
    const double seconds = std::clamp(get_number(c, "seconds").value_or(1.0), 0.0, 60.0);
    d.frames_until([] { return false; }, seconds);
    return true;
  });
  D::register_command("print", [](D& d, const Record& c, Record& r) {
    const std::string what = string_or(c, "what", "state");
    r["what"] = what;
    if (what == "friends") {
      r["value"] = d.last_friends();
    } else if (what == "account") {
      r["value"] = d.client().account_metadata();
    } else if (what == "profile") {
      r["value"] = Record{{"device_id", d.profile().device_id()},
                          {"economy_owner", d.profile().economy_owner()},
                          {"economy_auth_migrated", bool_or(d.profile().data(), "economy_auth_migrated", false)},
                          {"inventory_size", d.profile().inventory().size()},
                          {"gold", d.profile().gold()}};
    } else {
      // Every other value of "what", including the default "state", prints the client's request
      // state.
      r["value"] = d.client().request_state();
    }
    return true;
  });
}

}  // namespace

// The map is built on first use, so commands can be registered before any driver exists, even
// during static initialization.
std::map<std::string, OnlineScriptDriver::Command>& OnlineScriptDriver::table() {
  static std::map<std::string, Command> commands;
  return commands;
}

void OnlineScriptDriver::register_command(const std::string& name, Command command) {
  table()[name] = std::move(command);
}

// Arguments before the flag are skipped, and the first flag found decides. Exit code 2 marks a
// missing file name, apart from the 1 of a failed script, and the message goes to stderr so stdout
// carries only JSON lines.
std::optional<int> OnlineScriptDriver::run_from_args(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != FLAG) continue;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "vornglade: %s takes a file\n", FLAG);
      return 2;
    }
    OnlineScriptDriver driver;
    return driver.run_file(argv[i + 1]);
  }
  return std::nullopt;
}

OnlineScriptDriver::OnlineScriptDriver() {
  register_builtin_commands();
  const std::filesystem::path user_dir = StoragePaths::user_dir();
  FileSystem::ensure_folder(user_dir.string());
  // The order matters: the folder exists before the store uses it, and the profile is loaded
  // before the client receives a pointer to it. `frame_` stays empty, which makes frames_until
  // update the client and profile itself.
  owned_profile_ = std::make_unique<ProfileStore>(clock_, user_dir);
  owned_profile_->load();
  OnlineClient::Config config;
  config.account_path = (user_dir / VornAccountStore::FILE_NAME).string();
  config.profile = owned_profile_.get();
  owned_client_ = std::make_unique<OnlineClient>(clock_, std::move(config));
  profile_ = owned_profile_.get();
  client_ = owned_client_.get();
  connect_notifications();
}

// Takes no ownership. The client must not be null, since the handlers are connected to it right
// away, and both objects must outlive the driver. The owned pointers stay empty, so the destructor
// leaves the caller's profile unsaved.
OnlineScriptDriver::OnlineScriptDriver(Host host)
    : profile_(host.profile), client_(host.client), frame_(std::move(host.frame)) {
  register_builtin_commands();
  connect_notifications();
}

int run_script_in_game(OnlineScriptDriver::Host host, const std::string& path) {
  OnlineScriptDriver driver(std::move(host));
  return driver.run_file(path);
}

void OnlineScriptDriver::connect_notifications() {
  OnlineClient& o = *client_;
  auto completion = [this](const char* name) {
    // Captures the bare `name` pointer, which stays valid because callers pass string literals.
    // Use a literal for any new signal as well.
    return [this, name](std::string action, std::string message, bool success) {
      record(name, Record{{"action", action}, {"message", message}, {"success", success}});
    };
  };
  links_.push_back(o.auth_action_completed.connect(completion("auth_action_completed")));
  links_.push_back(o.friend_action_completed.connect(completion("friend_action_completed")));
  links_.push_back(o.friend_trade_action_completed.connect(completion("friend_trade_action_completed")));
  links_.push_back(o.economy_action_completed.connect(completion("economy_action_completed")));
  links_.push_back(o.friends_received.connect([this](Record friends, Record incoming, Record outgoing) {
    // Kept apart from the queue as well, so the latest lists remain readable after take() removes
    // the notification or the queue drops it. Each notification replaces all three lists together.
    last_friends_ = Record{{"friends", friends}, {"incoming", incoming}, {"outgoing", outgoing}};
    record("friends_received", last_friends_);
  }));
  links_.push_back(o.presence_received.connect([this](Record presence) { record("presence_received", presence); }));
  links_.push_back(o.auth_state_changed.connect([this](bool signed_in, Record account) {
    record("auth_state_changed", Record{{"signed_in", signed_in}, {"account", account}});
  }));
  links_.push_back(o.lobby_list_received.connect([this](Record lobbies) {
    record("lobby_list_received", Record{{"lobbies", lobbies}});
  }));
  links_.push_back(o.lobby_changed.connect(
      [this](Record lobby, Record players) { record("lobby_changed", Record{{"lobby", lobby}, {"players", players}}); }));
  links_.push_back(o.match_started.connect([this](Record players, std::int64_t seed, std::string host) {
    record("match_started", Record{{"players", players}, {"seed", seed}, {"host_device_id", host}});
  }));
  links_.push_back(o.connection_status_changed.connect([this](std::string message, bool error) {
    record("connection_status_changed", Record{{"message", message}, {"error", error}});
  }));
}

OnlineScriptDriver::~OnlineScriptDriver() {
  // The handlers capture `this`, so they are disconnected first. The client goes next because it
  // was given a pointer to the profile, and only then is the profile saved. Waiting for the writes
  // keeps the process from exiting before they are done. With a borrowed client and profile, only
  // the disconnect has any effect.
  links_.clear();
  owned_client_.reset();
  if (owned_profile_) {
    owned_profile_->save();
    owned_profile_->wait_for_writes();
  }
}

void OnlineScriptDriver::record(const std::string& name, Record fields) {
  auto& queue = seen_[name];
  // Bounds the queue of each name for notifications no command ever takes: the 257th pushes out
  // the oldest.
  if (queue.size() >= 256) queue.pop_front();
  queue.push_back(std::move(fields));
}

std::optional<Record> OnlineScriptDriver::take(const std::string& name, const Record& filter) {
  auto it = seen_.find(name);
  if (it == seen_.end()) return std::nullopt;
  for (auto entry = it->second.begin(); entry != it->second.end(); ++entry) {
    if (!fields_match(*entry, filter)) continue;
    // Moved out before erase() destroys the entry. Returning straight away also means the
    // invalidated iterator is never advanced. Entries that don't match keep their place and order.
    Record out = std::move(*entry);
    it->second.erase(entry);
    return out;
  }
  return std::nullopt;
}

bool OnlineScriptDriver::frames_until(const std::function<bool()>& done, double timeout_s) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  // The condition is tested before the deadline, so something already true succeeds even with a
  // timeout of 0, and a result delivered by the last frame still counts. The deadline is not
  // checked inside a frame, so a slow one can overrun it.
  while (!done()) {
    const auto frame_start = std::chrono::steady_clock::now();
    if (frame_start >= end) return false;
    // The host's frame already updates the client and the profile, so doing it here too would
    // advance them twice per frame.
    if (frame_) {
      frame_();
    } else {
      client_->update(FRAME_SECONDS);
      profile_->pump();
    }
    // A game frame keeps to 60 a second: it sleeps only what its work left over.
    std::this_thread::sleep_until(frame_start + std::chrono::duration<double>(FRAME_SECONDS));
  }
  return true;
}

bool OnlineScriptDriver::settle(double timeout_s) {
  // A request state with no "busy" field counts as busy, so settling times out rather than
  // assuming the channel is idle.
  return frames_until([&] { return !bool_or(client_->request_state(), "busy", true); }, timeout_s);
}

int OnlineScriptDriver::run_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::printf("%s\n", dump_record(Record{{"op", "script"}, {"ok", false}, {"message", "cannot read " + path}}).c_str());
    return 1;
  }
  std::string line;
  std::size_t count = 0;
  while (std::getline(in, line)) {
    if (++count > MAX_SCRIPT_LINES) break;
    if (line.size() > MAX_SCRIPT_LINE) line.clear();
    // Blank lines produce no output. Counting "\r" as blank covers empty lines in files with
    // Windows line endings.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Record result = Record::object();
    const auto command = parse_object(line);
    // A line that doesn't parse to an object leaves `op` empty and is reported as such before the
    // table is consulted. A valid object without "op" goes on to the lookup under an empty name.
    const std::string op = command ? string_or(*command, "op", "") : std::string();
    result["op"] = op;
    bool ok = false;
    if (!command) {
      result["message"] = "not a JSON object";
    } else if (auto found = table().find(op); found == table().end()) {
      result["message"] = "unknown command";
    } else {
      ok = found->second(*this, *command, result);
    }
    // Set after the command has run, so the returned value replaces anything the command itself
    // stored under "ok".
    result["ok"] = ok;
    std::printf("%s\n", dump_record(result).c_str());
    // Output to a pipe is usually buffered, so without the flush a process reading along could see
    // the results only at exit.
    std::fflush(stdout);
    if (!ok) return 1;
  }
  return 0;
}

}  // namespace vg
