// The driver's lobby commands: list the open lobbies, create one and hand its
// join code to another process through a file, join by code, and wait for the
// match socket's start. Each goes through the game's own OnlineClient.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "loot/profile_store.h"
#include "online/online_client.h"
#include "online/online_script_driver.h"

namespace vg {

namespace {

constexpr std::size_t MAX_CODE_FILE = 256;

double timeout_of(const Record& command, double fallback) {
  const auto value = get_number(command, "timeout_s");
  return value && *value > 0 && *value <= 600 ? *value : fallback;
}

std::string player_name(OnlineScriptDriver& d, const Record& command) {
  if (const auto name = get_string(command, "name")) return *name;
  return string_or(d.client().account_metadata(), "username", "Player");
}

// Starts a create or join and waits until the lobby is known; a refusal
// reaches the status line as an error.
bool enter_lobby(OnlineScriptDriver& d, const std::function<void()>& start, Record& result, double timeout_s) {
  if (!d.settle()) {
    result["message"] = "the channel stayed busy";
    return false;
  }
  while (d.take("connection_status_changed", Record{{"error", true}})) {
  }
  start();
  std::optional<Record> refused;
  const bool done = d.frames_until(
      [&] {
        if ((refused = d.take("connection_status_changed", Record{{"error", true}}))) return true;
        return !string_or(d.client().current_lobby(), "code", "").empty() && d.client().socket_active();
      },
      timeout_s);
  result["lobby"] = d.client().current_lobby();
  result["code"] = string_or(d.client().current_lobby(), "code", "");
  if (refused) {
    result["message"] = string_or(*refused, "message", "");
    return false;
  }
  if (!done) result["message"] = "no lobby";
  return done;
}

// The first line of a file another process writes whole (by renaming).
std::optional<std::string> code_in_file(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > MAX_CODE_FILE)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string code;
  if (!std::getline(in, code)) return std::nullopt;
  while (!code.empty() && (code.back() == '\r' || code.back() == ' ')) code.pop_back();
  if (code.empty()) return std::nullopt;
  return code;
}

}  // namespace

void register_lobby_script_commands() {
  using D = OnlineScriptDriver;

  D::register_command("lobby_refresh", [](D& d, const Record& c, Record& r) {
    if (!d.settle()) {
      r["message"] = "the channel stayed busy";
      return false;
    }
    while (d.take("lobby_list_received", Record::object())) {
    }
    d.client().refresh_lobbies();
    std::optional<Record> got;
    const bool ok = d.frames_until([&] { return (got = d.take("lobby_list_received", Record::object())).has_value(); },
                                   timeout_of(c, 15.0));
    r["lobbies"] = got ? got->value("lobbies", Record::array()) : Record::array();
    return ok;
  });
  // {"op":"lobby_create", "code_file": path}: the join code is written to
  // the file (whole, by renaming) for the process that joins.
  D::register_command("lobby_create", [](D& d, const Record& c, Record& r) {
    const std::string name = player_name(d, c);
    const int hero = static_cast<int>(get_int(c, "hero", 0, 1).value_or(0));
    const int chapter = static_cast<int>(get_int(c, "chapter", 0, 4).value_or(0));
    if (!enter_lobby(d, [&] { d.client().create_lobby(name, hero, chapter); }, r, timeout_of(c, 15.0)))
      return false;
    const std::string path = string_or(c, "code_file", "");
    if (path.empty()) return true;
    const std::string part = path + ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << string_or(r, "code", "") << "\n";
      if (!out) {
        r["message"] = "cannot write " + part;
        return false;
      }
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    r["code_file"] = path;
    if (ec) r["message"] = "cannot write " + path;
    return !ec;
  });
  // {"op":"lobby_join", "code": "ABCD"} or {"op":"lobby_join", "code_file": path},
  // which waits for the file the creating process writes.
  D::register_command("lobby_join", [](D& d, const Record& c, Record& r) {
    std::optional<std::string> code = get_string(c, "code");
    if (!code) {
      const std::string path = string_or(c, "code_file", "");
      if (path.empty() || !d.frames_until([&] { return (code = code_in_file(path)).has_value(); },
                                          timeout_of(c, 30.0))) {
        r["message"] = "no lobby code";
        return false;
      }
    }
    const std::string name = player_name(d, c);
    const int hero = static_cast<int>(get_int(c, "hero", 0, 1).value_or(0));
    const int chapter = static_cast<int>(get_int(c, "chapter", 0, 4).value_or(0));
    r["joined_code"] = *code;
    return enter_lobby(d, [&] { d.client().join_lobby(*code, name, hero, chapter); }, r, 15.0);
  });
  // Waits for the match socket's start; prints the lobby code, seed, match id and seats.
  D::register_command("wait_match", [](D& d, const Record& c, Record& r) {
    std::optional<Record> started;
    const bool ok = d.frames_until([&] { return (started = d.take("match_started", Record::object())).has_value(); },
                                   timeout_of(c, 20.0));
    r["code"] = string_or(d.client().current_lobby(), "code", "");
    r["match_id"] = d.client().current_match_id();
    if (!ok) {
      r["message"] = "the match did not start";
      return false;
    }
    r["seed"] = started->value("seed", Record());
    r["host_device_id"] = started->value("host_device_id", Record());
    Record seats = Record::array();
    for (const Record& player : started->value("players", Record::array()))
      seats.push_back(Record{{"seat", player.value("seat", Record())},
                             {"device_id", player.value("device_id", Record())},
                             {"name", player.value("name", Record())}});
    std::sort(seats.begin(), seats.end(),
              [](const Record& a, const Record& b) { return int_or(a, "seat", 0) < int_or(b, "seat", 0); });
    r["seats"] = seats;
    r["own_device_id"] = d.profile().device_id();
    return true;
  });
}

}  // namespace vg
