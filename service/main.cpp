// vornglade-service: the game's online service.
//
//   vornglade-service [--bind ADDRESS] [--port N] [--db FILE|postgresql://...] [--db-connections N] [--node NAME]
//                     [--config POLICY_FILE]
//                     [--threads N] [--request-timeout S] [--quiet] [--fault PATH=KIND[@COUNT]]... [--fault-control]
//                     [--connections-per-address N] [--requests-per-second N] [--guests-per-hour N] [--purge-every S]
//
// Once it listens it prints one line on standard output:
//   vornglade-service listening on http://ADDRESS:PORT
// (with --port 0 the port is the one the system chose). The log goes to
// standard error only (see service_log.h). SIGINT or SIGTERM stop it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/atomic_file.h"
#include "platform/storage/storage_paths.h"
#include "service/api.h"
#include "service/fault_plan.h"
#include "service/http_server.h"
#include "service/match_hub.h"
#include "loot/vorn_item_catalog.h"
#include "service/service_log.h"
#include "service/service_node.h"
#include "service/static_files.h"
#include "service/storage.h"
#include "service/version_policy.h"

namespace {

// Printed to standard output for --help and to standard error after a bad option. The defaults in
// brackets repeat those in Options, so the two have to be changed together.
constexpr const char* kUsage =
    "usage: vornglade-service [--bind ADDRESS] [--port N] [--db FILE] [--config POLICY_FILE]\n"
    "                         [--threads N] [--request-timeout S] [--quiet] [--fault PATH=KIND[@COUNT]]... [--fault-control]\n"
    "  --bind      address to listen on (127.0.0.1)\n"
    "  --port      port to listen on (3190; 0 lets the system choose)\n"
    "  --db        database file (vornglade_service.sqlite3 in the user's data folder), or a\n"
    "              postgresql://[user@]host[:port]/database URL shared by several nodes (the password\n"
    "              from PGPASSWORD or ~/.pgpass rather than the URL, which other users may see)\n"
    "  --db-connections  PostgreSQL connections this node keeps for reads (8; a few more for writes)\n"
    "  --node      this node's name when several share one database ([A-Za-z0-9_-], up to 32);\n"
    "              its lobbies' match sockets are reached at /match/NAME\n"
    "  --node-silence  seconds without a node's beat (one every 2) before its matches count as ended (10)\n"
    "  --config    client version policy file, read again when it changes\n"
    "              (vornglade_client_policy.json in the user's data folder, made when missing)\n"
    "  --threads   network threads (2)\n"
    "  --request-timeout  seconds a request (and an idle keep-alive connection) may take to arrive (15)\n"
    "  --quiet     no line per request in the log\n"
    "  --web       serve the browser build (its folder, build/web, or the page folder in it) at this origin\n"
    "  --fault     test only: inject a fault (see service/fault_plan.h)\n"
    "  --fault-control  test only: accept POST /test/faults {\"faults\": [...], \"clear\": bool}\n"
    "  --connections-per-address  open connections one client address may hold (64)\n"
    "  --requests-per-second      requests a second one address may make, in bursts of twice that (100)\n"
    "  --guests-per-hour          new identities (guests, accounts) an address may make in an hour (20; 0: no cap)\n"
    "  --purge-every              seconds between purges of expired sessions and unused guests (3600)\n";

// The command line as parsed, holding the value each option has when it is not given. Empty db and
// config select files in the user's data folder, an empty web serves no pages, and an empty node
// leaves out the beats and the changes between nodes.
struct Options {
  std::string bind = "127.0.0.1";
  int port = 3190;
  std::string db;
  std::string config;
  int threads = 2;
  int request_timeout_s = 15;
  bool quiet = false;
  std::string web;
  std::vector<std::string> faults;
  bool fault_control = false;
  int connections_per_address = 64;
  int requests_per_second = 100;
  int guests_per_hour = 20;
  int purge_every_s = 3600;
  int db_connections = 8;
  std::string node;
  int node_silence_s = 10;
};

// Compares against explicit ASCII ranges, so the answer does not depend on the locale and the name
// can stand in the /match/NAME path without escaping.
bool is_node_name(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

// from_chars accepts no leading blanks or plus sign, and the ptr test refuses trailing characters,
// so "80x" and an empty text both fail; a number too large for int is reported through ec. `out`
// is written only on success, so a refused text leaves the earlier value in place.
bool parse_int(const std::string& text, int lo, int hi, int& out) {
  int v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || ptr != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Walks the arguments once from left to right, so a single-valued option given twice keeps its
// last value, while each --fault adds to a list. On failure `error` is set for main to print;
// --help ends the process from here.
bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the value and moves i past it, so the loop does not read it again
    // as an option. When --port is the last argument there is nothing to take, and the error names
    // that option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--bind") {
      if (!value(o.bind)) return false;
    } else if (arg == "--port") {
      if (!value(v)) return false;
      // The comma expression sets the error and then yields false, which keeps the range check in
      // one statement.
      if (!parse_int(v, 0, 65535, o.port)) return (error = "--port needs 0 to 65535"), false;
    } else if (arg == "--db") {
      if (!value(o.db)) return false;
    } else if (arg == "--db-connections") {
      if (!value(v)) return false;
      if (!parse_int(v, 1, 256, o.db_connections)) return (error = arg + " needs 1 to 256"), false;
    } else if (arg == "--node") {
      if (!value(o.node)) return false;
      if (!is_node_name(o.node)) return (error = "--node needs 1 to 32 of A-Z, a-z, 0-9, - and _"), false;
    } else if (arg == "--node-silence") {
      if (!value(v)) return false;
      // The lower bound of 3 stays above the 2 seconds between beats, so a node that beats on time
      // is not taken for a silent one.
      if (!parse_int(v, 3, 600, o.node_silence_s)) return (error = arg + " needs 3 to 600 seconds"), false;
    } else if (arg == "--config") {
      if (!value(o.config)) return false;
    } else if (arg == "--threads") {
      if (!value(v)) return false;
      if (!parse_int(v, 1, 64, o.threads)) return (error = "--threads needs 1 to 64"), false;
    } else if (arg == "--request-timeout") {
      if (!value(v)) return false;
      if (!parse_int(v, 1, 600, o.request_timeout_s)) return (error = "--request-timeout needs 1 to 600 seconds"), false;
    } else if (arg == "--web") {
      if (!value(o.web)) return false;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg == "--fault") {
      if (!value(v)) return false;
      o.faults.push_back(v);
    } else if (arg == "--fault-control") {
      o.fault_control = true;
    } else if (arg == "--connections-per-address") {
      if (!value(v)) return false;
      if (!parse_int(v, 1, 100'000, o.connections_per_address)) return (error = arg + " needs 1 to 100000"), false;
    } else if (arg == "--requests-per-second") {
      if (!value(v)) return false;
      if (!parse_int(v, 1, 1'000'000, o.requests_per_second)) return (error = arg + " needs 1 to 1000000"), false;
    } else if (arg == "--guests-per-hour") {
      if (!value(v)) return false;
      // Zero is accepted here because it means no cap; the other two address limits start at 1.
      if (!parse_int(v, 0, 1'000'000, o.guests_per_hour)) return (error = arg + " needs 0 to 1000000"), false;
    } else if (arg == "--purge-every") {
      if (!value(v)) return false;
      if (!parse_int(v, 1, 7 * 24 * 3600, o.purge_every_s)) return (error = arg + " needs 1 to 604800 seconds"), false;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

// Raises the descriptor limit to the hard limit and returns what it is now.
long raise_descriptor_limit() {
  rlimit limit{};
  // When the limit cannot be read, 1024 is assumed, so main still has a figure to size the
  // connections from.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // `limit` takes the raised value only when the call succeeds, so the function returns the
    // limit really in force.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  // An unlimited setting and a very high one both come back as 1048576, which fits in a long and
  // keeps main's arithmetic within range.
  if (limit.rlim_cur == RLIM_INFINITY) return 1'048'576;
  return static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1'048'576));
}

}  // namespace

// Builds the service from the bottom up, and the listener, timers and network threads come last.
// Refused options, fault specs or policy give status 2; a failure of the storage, the web folder
// or the listen address gives 1. Locals are destroyed in reverse order of declaration, so the
// storage and the Api outlive the server that refers to them.
int main(int argc, char** argv) {
  using namespace vg::service;
  Options options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "vornglade-service: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  set_request_log(!options.quiet);

  // Connections stay well inside the descriptors, leaving room for the
  // database, the log and a refused connection's answer; no address may
  // hold more than an eighth of them.
  const long descriptors = raise_descriptor_limit();
  // An eighth of the descriptors and 64 more are held back: 1024 give 1024 - 128 - 64 = 832
  // connections. The result is never below 64 or above 200000.
  const int max_connections = static_cast<int>(std::max(64L, std::min(descriptors - descriptors / 8 - 64, 200'000L)));
  // With 832 connections the share is 104, so the default of 64 stands. With 256 descriptors there
  // are 160 connections, and the default is cut to 20.
  const int per_address = std::min(options.connections_per_address, std::max(1, max_connections / 8));

  FaultPlan faults;
  if (options.fault_control) faults.enable();
  for (const std::string& spec : options.faults) {
    // One refused spec ends the start before any storage is opened.
    if (!faults.add(spec, error)) {
      std::fprintf(stderr, "vornglade-service: --fault %s: %s\n", spec.c_str(), error.c_str());
      return 2;
    }
  }
  if (faults.enabled()) log_line("FAULT INJECTION IS ON: this service is for tests only");

  // The operator edits the policy file; without --config it lives in the
  // user's data folder and starts as this game's own version.
  VersionPolicySource policy;
  // A file named with --config is used as given and not created here; only the default path gets a
  // starter file.
  std::filesystem::path policy_file = options.config;
  if (policy_file.empty()) {
    policy_file = vg::StoragePaths::user_dir() / "vornglade_client_policy.json";
    // The error_code overloads do not throw. A folder that cannot be made is not reported here;
    // the load below decides whether the start goes on.
    std::error_code ec;
    if (!std::filesystem::exists(policy_file, ec)) {
      std::filesystem::create_directories(policy_file.parent_path(), ec);
      if (vg::PlainFile(policy_file).save(version_policy_file_text(VersionPolicy{}))) {
        log_line("wrote the default version policy to " + policy_file.string());
      }
    }
  }
  if (!policy.load(policy_file, error)) {
    std::fprintf(stderr, "vornglade-service: %s\n", error.c_str());
    return 2;
  }
  log_line("version policy from " + policy_file.string());

  // Both backends come back behind the same Storage pointer, so the code after this does not
  // depend on which one was opened. Null means failure, with the reason in `error`.
  std::unique_ptr<Storage> storage;
  if (is_postgres_url(options.db)) {
    storage = open_postgres_storage(options.db, options.db_connections, error);
  } else {
    const std::filesystem::path db = options.db.empty() ? vg::StoragePaths::user_dir() / "vornglade_service.sqlite3"
                                                        : std::filesystem::path(options.db);
    storage = open_sqlite_storage(db, error);
    if (storage) log_line("database " + db.string());
  }
  if (!storage) {
    std::fprintf(stderr, "vornglade-service: %s\n", error.c_str());
    return 1;
  }
  log_line(std::string(storage->backend()) + " storage, schema " + std::to_string(storage->schema_version()) +
           (options.node.empty() ? std::string() : ", node " + options.node));
  // The game's gear catalogue: items outside it are refused.
  if (vg::VornItemCatalog::load(vg::StoragePaths::resource_dir()) && vg::VornItemCatalog::usable()) {
    log_line("gear catalogue from " + vg::StoragePaths::resource_dir().string());
  } else {
    log_line("WARNING: no usable gear catalogue under " + vg::StoragePaths::resource_dir().string() +
             " (set VORNGLADE_RESOURCES): every item is refused");
  }

  // Workers mostly wait for the disk (group commit), so there are many of them.
  boost::asio::thread_pool work(32);
  // A pool of its own, so hashing tasks and storage tasks do not take each other's threads. A
  // thread_pool cannot be copied, so the Api uses these two objects themselves, and main joins
  // them at the end.
  boost::asio::thread_pool hashing(2);
  ApiConfig config;
  config.service_version = VORNGLADE_SERVICE_VERSION;
  config.address_limits.connections_per_address = per_address;
  config.address_limits.requests_per_second = options.requests_per_second;
  config.address_limits.guests_per_hour = options.guests_per_hour;
  config.node = options.node;
  Api api(*storage, policy, faults, work, hashing, config);
  // This first purge runs on the main thread before the port opens, so the start waits for it;
  // later ones go to the workers.
  api.purge_expired_sessions();
  log_line("descriptor limit " + std::to_string(descriptors) + ": up to " + std::to_string(max_connections) +
           " connections, " + std::to_string(per_address) + " per address");

  // The argument is only a concurrency hint. The threads that serve io are the ones that call
  // run() at the end of main.
  boost::asio::io_context io(options.threads);
  ServerLimits limits;
  limits.max_connections = max_connections;
  // The one option sets both deadlines: a timeout of 15 gives the headers 15 seconds and the body
  // 15 of its own. The write deadline keeps its default.
  limits.header_deadline = std::chrono::seconds(options.request_timeout_s);
  limits.body_deadline = std::chrono::seconds(options.request_timeout_s);
  // Declared outside the if because limits keeps a pointer to it, so it has to live as long as the
  // server does.
  StaticFiles web_files;
  if (!options.web.empty()) {
    if (!web_files.load(options.web, error)) {
      std::fprintf(stderr, "vornglade-service: --web: %s\n", error.c_str());
      return 1;
    }
    limits.web_files = &web_files;
  }
  // The limits are passed by value, so they have to be complete by this point.
  HttpServer server(io, api, faults, limits);
  // Match sockets: one room per lobby in memory; lobby requests tell it of seats.
  MatchHub hub(*storage);
  // With several nodes, roster changes travel through the database and a
  // socket for a match whose node is gone is told the match ended.
  ServiceNode node(*storage, hub, options.node, options.node_silence_s * 1000LL);
  if (!options.node.empty()) {
    // The first beat is made before the port opens, not one timer interval later.
    node.beat();
    // A failure here is logged and the service goes on, without changes carried between nodes.
    if (!node.listen()) log_line("node " + options.node + ": the storage carries no changes between nodes");
    hub.set_ended_check([&node](const std::string& lobby_id) { return node.place(lobby_id) == MatchPlace::ended; });
  }
  // The Api reports roster changes to the node, with or without a node name, while the server
  // hands sockets straight to the hub. Both are connected before listen(), so the first request
  // finds them in place.
  api.set_lobby_events(&node);
  server.set_match_hub(&hub);
  // Set up before the port is announced: a stop asked for at once is a clean stop.
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  // The handler runs on a thread inside io.run(), so a signal that comes earlier waits until then.
  // io.stop() makes the run() calls return without waiting for pending timers.
  signals.async_wait([&](const boost::system::error_code&, int) {
    log_line("stopping");
    server.stop();
    io.stop();
  });
  if (!server.listen(options.bind, static_cast<unsigned short>(options.port), error)) {
    std::fprintf(stderr, "vornglade-service: %s\n", error.c_str());
    return 1;
  }
  // A bind address with a colon is IPv6 and goes in brackets, as a URL requires, so its colons are
  // not confused with the one before the port.
  const std::string host = options.bind.find(':') != std::string::npos ? "[" + options.bind + "]" : options.bind;
  std::printf("vornglade-service listening on http://%s:%u\n", host.c_str(), server.port());
  // Standard output to a pipe or file is normally buffered, so without the flush a program waiting
  // for this line might not see it while the service runs.
  std::fflush(stdout);
  log_line("listening on " + host + ":" + std::to_string(server.port()));


  // Expired sessions and unused guests are removed in the background, the
  // first time soon after the start.
  boost::asio::steady_timer purge(io);
  // A timer wait completes once, so the handler calls schedule again to keep the purges going. The
  // handlers hold references to this function and to other locals of main, which stay alive until
  // the network threads have ended.
  std::function<void(std::chrono::seconds)> schedule = [&](std::chrono::seconds after) {
    purge.expires_after(after);
    purge.async_wait([&](const boost::system::error_code& ec) {
      // A cancelled wait also arrives here, with an error set; returning ends the chain.
      if (ec) return;
      // Storage work goes to the workers so that it does not hold up a network thread. The next
      // wait is set right after posting, not when the purge has finished.
      boost::asio::post(work, [&api]() {
        api.purge_expired_sessions();
        api.purge_idle_guests();
      });
      // Rooms of matches nobody came back to for an hour leave memory (the lobby stays in storage).
      boost::asio::post(work, [&hub]() { hub.sweep_idle_rooms(3600.0); });
      schedule(std::chrono::seconds(options.purge_every_s));
    });
  };
  // The first purge comes after the interval or 60 seconds, whichever is shorter: 60 with the
  // default of 3600, 10 with --purge-every 10.
  schedule(std::chrono::seconds(std::min(options.purge_every_s, 60)));

  // The node's sign of life for the others.
  boost::asio::steady_timer beat(io);
  // Works like schedule above: the beat is posted to a worker and the next wait starts at once, so
  // a slow write does not delay the timer.
  std::function<void()> next_beat = [&]() {
    beat.expires_after(std::chrono::milliseconds(ServiceNode::kBeatEveryMs));
    beat.async_wait([&](const boost::system::error_code& ec) {
      if (ec) return;
      boost::asio::post(work, [&node]() { node.beat(); });
      next_beat();
    });
  };
  if (!options.node.empty()) next_beat();

  std::vector<std::thread> threads;
  // Counts from 1 because the main thread serves io too: --threads 2 starts one more thread, and
  // --threads 1 starts none.
  for (int i = 1; i < options.threads; ++i) threads.emplace_back([&io]() { io.run(); });
  // Blocks until the signal handler stops io; the pending signal wait and purge timer keep it from
  // running out of work before that.
  io.run();
  // The counters are read after the join, when the network threads can no longer change them.
  for (auto& t : threads) t.join();
  const HubCounters relayed = hub.counters();
  log_line("match hub: relayed " + std::to_string(relayed.relayed) + ", refused " + std::to_string(relayed.rejected) +
           ", ignored " + std::to_string(relayed.ignored) + ", dropped with a full queue " +
           std::to_string(relayed.dropped_full) + ", throttled " + std::to_string(relayed.throttled));
  // Waits for tasks already posted, such as a purge or a beat. They hold references to api, hub
  // and node, so they have to finish before main returns and those objects are destroyed.
  work.join();
  hashing.join();
  return 0;
}
