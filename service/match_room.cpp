/*
 * Holds the state of one lobby and its match, and turns player events into lists of messages for
 * the caller to send. It takes no lock, so the caller must keep calls from overlapping. Before the
 * start, only roster and connection changes produce messages; after it, handle picks a branch by
 * message type, whose checks decide whether anything is relayed and how the message is counted.
 * Accepted inputs leave a position, health and view on the member, and match_message sends these
 * again to a device that joins a running match.
 */
#include "service/match_room.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "service/api_fields.h"
#include "service/json_input.h"

namespace vg::service {
namespace {

constexpr const char* kTiers[] = {"common", "uncommon", "rare", "epic", "legendary"};

// A finite number within [lo, hi], or nothing.
std::optional<double> number_in(const Record& in, std::string_view key, double lo, double hi) {
  const auto v = get_number(in, key);
  // isfinite is needed because NaN would pass both range comparisons.
  if (!v || !std::isfinite(*v) || *v < lo || *v > hi) return std::nullopt;
  return v;
}

// Printable ASCII without blanks inside, trimmed, 1..max characters.
std::optional<std::string> plain_text(const Record& in, std::string_view key, std::size_t max) {
  const auto v = get_string(in, key);
  if (!v) return std::nullopt;
  std::string text = fields::trim(*v);
  if (text.empty() || text.size() > max) return std::nullopt;
  // Bytes from 0x21 to 0x7e pass, so an inner blank (0x20) or a non-ASCII character refuses the
  // whole text.
  for (unsigned char c : text)
    if (c < 0x21 || c > 0x7e) return std::nullopt;
  return text;
}

}  // namespace

MatchRoom::MatchRoom(const Lobby& lobby, const std::vector<LobbyMember>& members) {
  // started_ goes up only after this call. Were it already set, set_roster would put the room's
  // previous match id and seed back over the ones just loaded.
  set_roster(lobby, members);
  // A match the service already started (before a restart) resumes.
  if (lobby.status == "playing" && !lobby.match_id.empty()) started_ = true;
}

void MatchRoom::set_roster(const Lobby& lobby, const std::vector<LobbyMember>& members) {
  const std::string match_id = lobby_.match_id;
  const std::int64_t seed = lobby_.seed;
  lobby_ = lobby;
  // The running match is the room's; storage learns it from us.
  if (started_) {
    lobby_.match_id = match_id;
    lobby_.seed = seed;
    lobby_.status = "playing";
  }
  std::vector<Member> next;
  for (const LobbyMember& seat : members) {
    Member m;
    // A member who stays keeps the connection flag, sequence number and last position; only the
    // seat data is replaced. A new device starts from a default Member. Pointers that find
    // returned earlier are not valid after the move below.
    if (const Member* old = find(seat.device_id)) m = *old;
    m.seat = seat;
    next.push_back(std::move(m));
  }
  std::sort(next.begin(), next.end(), [](const Member& a, const Member& b) { return a.seat.seat < b.seat.seat; });
  members_ = std::move(next);
}

MatchRoom::Member* MatchRoom::find(std::string_view device_id) {
  for (Member& m : members_)
    if (m.seat.device_id == device_id) return &m;
  return nullptr;
}

const MatchRoom::Member* MatchRoom::find(std::string_view device_id) const {
  for (const Member& m : members_)
    if (m.seat.device_id == device_id) return &m;
  return nullptr;
}

bool MatchRoom::has_member(std::string_view device_id) const { return find(device_id) != nullptr; }

int MatchRoom::connected_count() const {
  return static_cast<int>(std::count_if(members_.begin(), members_.end(), [](const Member& m) { return m.connected; }));
}

Record MatchRoom::lobby_record() const {
  Record out = Record::object();
  out["id"] = lobby_.id;
  out["code"] = lobby_.code;
  out["capacity"] = lobby_.capacity;
  out["party_id"] = lobby_.party_id;
  out["status"] = started_ ? std::string("playing") : lobby_.status;
  out["match_rules"] = lobby_.match_rules;
  return out;
}

Record MatchRoom::roster() const {
  Record players = Record::array();
  for (const Member& m : members_) {
    Record p = Record::object();
    p["device_id"] = m.seat.device_id;
    p["seat"] = m.seat.seat;
    p["hero"] = m.seat.hero;
    p["dungeon"] = m.seat.dungeon;
    p["equipped_visuals"] = Record::array();
    p["name"] = m.seat.name;
    p["is_host"] = m.seat.device_id == lobby_.host_device_id;
    p["connected"] = m.connected;
    players.push_back(std::move(p));
  }
  return players;
}

std::vector<Outgoing> MatchRoom::lobby_messages() const {
  std::vector<Outgoing> out;
  Record message = Record::object();
  message["type"] = "lobby";
  message["lobby"] = lobby_record();
  message["players"] = roster();
  to_all(out, message);
  return out;
}

void MatchRoom::to_all(std::vector<Outgoing>& out, const Record& message) const {
  for (const Member& m : members_)
    if (m.connected) out.push_back(Outgoing{m.seat.device_id, message});
}

void MatchRoom::to_others(std::vector<Outgoing>& out, const std::string& from, const Record& message) const {
  for (const Member& m : members_)
    if (m.connected && m.seat.device_id != from) out.push_back(Outgoing{m.seat.device_id, message});
}

std::vector<Outgoing> MatchRoom::connected(const std::string& device_id, double now_s) {
  std::vector<Outgoing> out;
  Member* m = find(device_id);
  if (!m) return out;
  // Set before lobby_messages, which writes to connected members only, so the newcomer gets the
  // roster too and the others see it as connected. The resume comes last and just for a match
  // already running; a match that this connection completes is announced by start.
  m->connected = true;
  out.push_back(Outgoing{device_id, Record{{"type", "connected"}, {"lobby_id", lobby_.id}, {"device_id", device_id}}});
  auto lobby = lobby_messages();
  out.insert(out.end(), lobby.begin(), lobby.end());
  if (started_) out.push_back(Outgoing{device_id, match_message("resume", *m, now_s)});
  return out;
}

std::vector<Outgoing> MatchRoom::disconnected(const std::string& device_id) {
  Member* m = find(device_id);
  // A second call for the same device returns nothing, so the others aren't sent the roster again.
  // The seat itself stays.
  if (!m || !m->connected) return {};
  m->connected = false;
  return lobby_messages();
}

bool MatchRoom::ready_to_start() const {
  // Seats and connections must both equal the capacity: with capacity 3, three seats and two
  // connections are not ready. A capacity of 1 never starts.
  return !started_ && static_cast<int>(members_.size()) == lobby_.capacity && lobby_.capacity >= 2 &&
         connected_count() == lobby_.capacity;
}

std::vector<Outgoing> MatchRoom::start(const std::string& match_id, std::int64_t seed, double now_s) {
  started_ = true;
  started_at_s_ = now_s;
  lobby_.match_id = match_id;
  lobby_.seed = seed;
  lobby_.status = "playing";
  gold_events_.clear();
  std::vector<Outgoing> out;
  for (Member& m : members_) {
    // Sequence numbers begin again at 0, so the first input accepted has to carry at least 1. Old
    // positions stay in place, but has_state hides them.
    m.last_input_seq = 0;
    m.has_state = false;
    if (m.connected) out.push_back(Outgoing{m.seat.device_id, match_message("start", m, now_s)});
  }
  return out;
}

Record MatchRoom::match_message(const char* type, const Member& to, double now_s) const {
  Record players = Record::array();
  for (const Member& m : members_) {
    players.push_back(Record{{"device_id", m.seat.device_id},
                             {"seat", m.seat.seat},
                             {"hero", m.seat.hero},
                             {"dungeon", m.seat.dungeon},
                             {"equipped_visuals", Record::array()},
                             {"name", m.seat.name}});
  }
  Record out = Record::object();
  out["type"] = type;
  out["match_id"] = lobby_.match_id;
  out["host_device_id"] = lobby_.host_device_id;
  out["seed"] = lobby_.seed;
  out["capacity"] = lobby_.capacity;
  out["roster_schema"] = kRosterSchema;
  out["match_rules"] = lobby_.match_rules;
  // Seconds since the start: started at 5.0 and asked at 12.5 gives 7.5. Without a start time it
  // is 0; the constructor sets none when it resumes a match.
  out["active_elapsed"] = started_at_s_ > 0 ? std::max(0.0, now_s - started_at_s_) : 0.0;
  // Tells a returning device where to go on, because relay_input refuses a number that isn't
  // higher.
  out["own_input_seq"] = to.last_input_seq;
  out["players"] = std::move(players);
  if (std::string_view(type) == "resume") {
    Record states = Record::array();
    for (const Member& m : members_) {
      if (!m.has_state) continue;
      // Here x and y are the stored position, whereas in an input message they are the movement
      // and px and py the position.
      Record s = Record{{"device_id", m.seat.device_id}, {"seq", m.last_input_seq}, {"x", m.px}, {"y", m.py},
                        {"health", m.health}};
      if (m.view_hx > 0 && m.view_hy > 0) {
        s["view_cx"] = m.view_cx;
        s["view_cy"] = m.view_cy;
        s["view_hx"] = m.view_hx;
        s["view_hy"] = m.view_hy;
      }
      states.push_back(std::move(s));
    }
    out["player_states"] = std::move(states);
  }
  return out;
}

MatchRoom::Handled MatchRoom::handle(const std::string& device_id, std::string_view text, double) {
  Handled result;
  Member* from = find(device_id);
  if (!from) {
    ++counters_.rejected;
    return result;
  }
  const auto parsed = parse_json(text);
  // Text that isn't a JSON object, or has no type, ends up as an empty string and is counted as
  // rejected. Past that check, parsed is known to hold an object.
  const std::string type = parsed && parsed->is_object() ? string_or(*parsed, "type", "") : std::string();
  if (type.empty()) {
    ++counters_.rejected;
    return result;
  }
  const Record& in = *parsed;
  // Handled before the started_ check so that a seat can be given up while the lobby still waits.
  // It isn't counted, and MatchHub does the removal.
  if (type == "leave") {
    result.leave = true;
    return result;
  }
  bool ok = false;
  bool known = true;
  if (!started_) {
    // Nothing is relayed before the match starts.
    ++counters_.ignored;
    return result;
  }
  if (type == "input") {
    ok = relay_input(*from, in, result.out);
  } else if (type == "revive") {
    ok = relay_revive(*from, in, result.out);
  } else if (type == "level_up") {
    ok = relay_level_up(*from, in, result.out);
  } else if (type == "upgrade") {
    ok = relay_upgrade(*from, in, result.out);
  } else if (type == "gold") {
    ok = relay_gold(*from, in, result.out);
  } else if (type == "burst") {
    to_others(result.out, device_id, Record{{"type", "burst"}, {"device_id", device_id}});
    ok = true;
  } else {
    known = false;
  }
  if (!known) {
    ++counters_.ignored;
  } else if (ok) {
    ++counters_.relayed;
  } else {
    ++counters_.rejected;
  }
  return result;
}

bool MatchRoom::relay_input(Member& from, const Record& in, std::vector<Outgoing>& out) {
  const auto seq = get_int(in, "seq", 0, kMaxSequence);
  const auto x = number_in(in, "x", -kMaxMovement, kMaxMovement);
  const auto y = number_in(in, "y", -kMaxMovement, kMaxMovement);
  const auto px = number_in(in, "px", -kMaxCoordinate, kMaxCoordinate);
  const auto py = number_in(in, "py", -kMaxCoordinate, kMaxCoordinate);
  // No member state is touched until the last check has passed, so a refused input leaves the
  // stored position and sequence as they were.
  if (!seq || !x || !y || !px || !py) return false;
  std::optional<double> health;
  if (find_field(in, "health")) {
    health = number_in(in, "health", 0.0, kMaxHealth);
    if (!health) return false;
  }
  const bool any_view = find_field(in, "view_cx") || find_field(in, "view_cy") || find_field(in, "view_hx") ||
                        find_field(in, "view_hy");
  const auto vcx = number_in(in, "view_cx", -kMaxCoordinate, kMaxCoordinate);
  const auto vcy = number_in(in, "view_cy", -kMaxCoordinate, kMaxCoordinate);
  const auto vhx = number_in(in, "view_hx", 0.0, kMaxViewHalf);
  const auto vhy = number_in(in, "view_hy", 0.0, kMaxViewHalf);
  // The view is all or nothing. Four valid fields with positive halves are taken, none at all is
  // fine, and a partial set or a half of 0 refuses the whole input.
  const bool view = vcx && vcy && vhx && vhy && *vhx > 0 && *vhy > 0;
  if (any_view && !view) return false;
  // A repeated or older sequence is stale: neither relayed nor acknowledged.
  if (*seq <= from.last_input_seq) return false;
  from.last_input_seq = *seq;
  from.has_state = true;
  from.px = *px;
  from.py = *py;
  // A missing health keeps the earlier value, which relay_revive later reads.
  if (health) from.health = *health;
  if (view) {
    from.view_cx = *vcx;
    from.view_cy = *vcy;
    from.view_hx = *vhx;
    from.view_hy = *vhy;
  }
  Record relay = Record{{"type", "input"}, {"device_id", from.seat.device_id}, {"seq", *seq}, {"x", *x}, {"y", *y},
                        {"px", *px}, {"py", *py}};
  if (health) relay["health"] = *health;
  if (view) {
    relay["view_cx"] = *vcx;
    relay["view_cy"] = *vcy;
    relay["view_hx"] = *vhx;
    relay["view_hy"] = *vhy;
  }
  to_others(out, from.seat.device_id, relay);
  out.push_back(Outgoing{from.seat.device_id,
                         Record{{"type", "input_ack"}, {"seq", *seq}, {"corrected", false}, {"px", *px}, {"py", *py}}});
  return true;
}

bool MatchRoom::relay_revive(const Member& from, const Record& in, std::vector<Outgoing>& out) {
  const auto target = plain_text(in, "target_device_id", 128);
  if (!target || *target == from.seat.device_id) return false;
  const Member* fallen = find(*target);
  // Only a partner whose own last input said it had fallen is revived.
  if (!fallen || !fallen->has_state || fallen->health > 0) return false;
  // The reviver and the revived get this as well. The stored health isn't raised here; the
  // partner's next input with a health value does that.
  to_all(out, Record{{"type", "revive"}, {"source_device_id", from.seat.device_id}, {"target_device_id", *target}});
  return true;
}

bool MatchRoom::relay_level_up(const Member& from, const Record& in, std::vector<Outgoing>& out) {
  const auto round = get_int(in, "round_id", 1, kMaxRound);
  if (!round) return false;
  to_others(out, from.seat.device_id, Record{{"type", "level_up"}, {"device_id", from.seat.device_id}, {"round_id", *round}});
  return true;
}

bool MatchRoom::relay_upgrade(const Member& from, const Record& in, std::vector<Outgoing>& out) {
  // Missing fields fall back to an empty id, round 0 and common, while a field of the wrong type
  // refuses the message.
  std::string upgrade;
  if (const Record* f = find_field(in, "upgrade_id")) {
    if (!f->is_string()) return false;
    upgrade = f->get<std::string>();
    if (upgrade.size() > kMaxUpgradeId) return false;
    for (unsigned char c : upgrade)
      if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':')) return false;
  }
  std::int64_t round = 0;
  if (find_field(in, "round_id")) {
    const auto r = get_int(in, "round_id", -kMaxRound, kMaxRound);
    if (!r) return false;
    // Negative rounds are accepted but sent as 0, so -3 becomes 0.
    round = std::max<std::int64_t>(0, *r);
  }
  std::string rarity = "common";
  if (const Record* f = find_field(in, "rarity")) {
    if (!f->is_string()) return false;
    // A string outside kTiers isn't refused but goes out as common, so receivers see only the
    // listed names.
    for (const char* tier : kTiers)
      if (f->get_ref<const std::string&>() == tier) rarity = tier;
  }
  to_others(out, from.seat.device_id,
            Record{{"type", "upgrade"}, {"device_id", from.seat.device_id}, {"upgrade_id", upgrade}, {"round_id", round},
                   {"rarity", rarity}});
  return true;
}

bool MatchRoom::relay_gold(const Member& from, const Record& in, std::vector<Outgoing>& out) {
  const auto event = plain_text(in, "event_id", kMaxEventId);
  const auto amount = get_int(in, "amount", 1, kMaxGold);
  if (!event || !amount) return false;
  // Each event once per match, whoever tells of it.
  if (gold_events_.size() >= kMaxGoldEvents) return false;
  // Runs after both fields have been checked, so a bad amount doesn't use up the id. plain_text
  // has trimmed the id, so " e1" and "e1" are one event.
  if (!gold_events_.insert(*event).second) return false;
  to_others(out, from.seat.device_id,
            Record{{"type", "gold"}, {"device_id", from.seat.device_id}, {"event_id", *event}, {"amount", *amount}});
  return true;
}

}  // namespace vg::service
