#pragma once
// A headless driver of the game's own online operations, for tests that need
// real game processes: `vornglade --online-script FILE` reads FILE as JSON
// lines, one command each ({"op": "guest"}, {"op": "register", ...}), runs
// them in order through the game's OnlineClient and ProfileStore with the
// user folder of the environment, prints one JSON line per command on
// stdout and exits 0 when every command succeeded, 1 at the first failure.
//
// Commands are looked up by name in a table; a feature adds its own with
// register_command (see online_script_driver.cpp for the built-in ones).
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"

namespace vg {

class OnlineClient;
class ProfileStore;

class OnlineScriptDriver {
 public:
  static constexpr const char* FLAG = "--online-script";
  // A command: reads its arguments from `command`, fills `result` (printed
  // with "op" and "ok"), answers whether it succeeded.
  using Command = std::function<bool(OnlineScriptDriver& driver, const Record& command, Record& result)>;

  static void register_command(const std::string& name, Command command);
  // The exit code when argv asks for a script, nothing otherwise (the game starts).
  static std::optional<int> run_from_args(int argc, char** argv);

  // A game that runs under the script: its own client and profile, and one
  // frame of the whole game (which updates both).
  struct Host {
    OnlineClient* client = nullptr;
    ProfileStore* profile = nullptr;
    std::function<void()> frame;
  };

  OnlineScriptDriver();
  explicit OnlineScriptDriver(Host host);
  ~OnlineScriptDriver();
  int run_file(const std::string& path);

  OnlineClient& client() { return *client_; }
  ProfileStore& profile() { return *profile_; }
  // Frames (about 60 a second) until `done` holds or `timeout_s` passes.
  bool frames_until(const std::function<bool()>& done, double timeout_s);
  // Frames until the channel has nothing in flight.
  bool settle(double timeout_s = 20.0);
  // Notifications seen, oldest first, per notification name ("friend_action_completed", ...).
  // take() removes and returns the first one of `name` whose fields match `filter`.
  std::optional<Record> take(const std::string& name, const Record& filter);
  const Record& last_friends() const { return last_friends_; }

 private:
  void record(const std::string& name, Record fields);
  void connect_notifications();
  static std::map<std::string, Command>& table();

  SystemClock clock_;
  std::unique_ptr<ProfileStore> owned_profile_;
  std::unique_ptr<OnlineClient> owned_client_;
  ProfileStore* profile_ = nullptr;
  OnlineClient* client_ = nullptr;
  std::function<void()> frame_;
  std::vector<Connection> links_;
  std::map<std::string, std::deque<Record>> seen_;
  Record last_friends_ = Record::object();
};

// The lobby commands (online_script_lobby_commands.cpp).
void register_lobby_script_commands();
// The party commands (online_script_party_commands.cpp).
void register_party_script_commands();
// The trade commands (online_script_trade_commands.cpp).
void register_trade_script_commands();
// Runs the commands of `path` in a game built by the caller; the exit code.
int run_script_in_game(OnlineScriptDriver::Host host, const std::string& path);
// The economy commands (online_script_economy_commands.cpp).
void register_economy_script_commands();

}  // namespace vg
