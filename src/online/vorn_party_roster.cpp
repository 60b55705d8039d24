/*
 * Checks player lists before a match, places seats, and tracks which members are ready in the
 * current round. The static half is pure: validated_players() returns a complete, seat-ordered
 * roster or nothing at all. The instance half needs configure() first, then begin_round(), before
 * mark_ready() accepts anyone; all three keep the ready set limited to members of the current
 * round.
 */
#include "online/vorn_party_roster.h"

#include <algorithm>
#include <cmath>

namespace vg {

namespace {

// A whole number field, or nothing (absent, not a number, not whole, out of range).
std::optional<std::int64_t> whole_field(const Record& row, const char* key, bool& present) {
  const auto it = row.find(key);
  present = it != row.end();
  if (!present || !it->is_number()) return std::nullopt;
  if (it->is_number_integer()) {
    // An unsigned value above INT64_MAX would turn negative in the conversion below.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return std::nullopt;
    return it->get<std::int64_t>();
  }
  const double v = it->get<double>();
  // Up to 9.0e15, just under 2^53, a double holds whole numbers exactly, so the cast loses
  // nothing: 2.0 gives 2, 2.5 gives nothing.
  if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// The number 42 and the string "42" give the same id, so they clash as duplicates. Other types
// give an empty id, which validated_players() rejects.
std::string id_text(const Record& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();
  return {};
}

}  // namespace

Record VornPartyRoster::default_capabilities() {
  return Record{{"roster_schema", SCHEMA},
                {"min_players", MIN_PLAYERS},
                {"default_capacity", DEFAULT_CAPACITY},
                {"max_capacity", DEFAULT_CAPACITY}};
}

Vec2 VornPartyRoster::spawn_position(int seat, int count) {
  if (seat < 0 || seat >= count || count > MAX_SUPPORTED_PLAYERS) return {};
  // The check above implies count is at least 1, so the division is sound. For count 6, seat 5
  // falls in row 1, column 1; that row holds 2, so x is (1 - 0.5) * 110 = 55 and y is 290.
  const int columns = std::min(4, count);
  const int row = seat / columns;
  const int column = seat % columns;
  const int in_row = std::min(columns, count - row * columns);
  const float x = (static_cast<float>(column) - static_cast<float>(in_row - 1) * 0.5f) * 110.0f;
  const float y = 180.0f + static_cast<float>(row) * 110.0f;
  return {x, y};
}

std::vector<Record> VornPartyRoster::validated_players(const Record& players, int capacity,
                                                       const std::string& local_id, const std::string& host_id) {
  if (capacity < MIN_PLAYERS || capacity > MAX_SUPPORTED_PLAYERS) return {};
  if (!players.is_array() || static_cast<int>(players.size()) != capacity) return {};
  std::vector<Record> rows;
  std::set<std::string> devices;
  std::set<std::int64_t> seats;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const Record& entry = players[i];
    if (!entry.is_object()) return {};
    const auto device = entry.find("device_id");
    const std::string id = device == entry.end() ? std::string() : id_text(*device);
    if (id.empty() || !devices.insert(id).second) return {};
    bool present = false;
    std::optional<std::int64_t> seat = whole_field(entry, "seat", present);
    // Only an absent seat falls back to the list position; a malformed one fails the next test.
    // The fallback can clash: seat 1 first, then an entry without a seat, makes two 1s.
    if (!present) seat = static_cast<std::int64_t>(i);
    if (!seat || *seat < 0 || *seat >= capacity || !seats.insert(*seat).second) return {};
    Record copy = entry;
    // Stores the checked integer, so a seat sent as 1.0 is also whole for the sort. As seats are
    // unique and fill the capacity, row i ends up holding seat i.
    copy["seat"] = *seat;
    rows.push_back(std::move(copy));
  }
  if (!local_id.empty() && !devices.count(local_id)) return {};
  if (!host_id.empty() && !devices.count(host_id)) return {};
  std::sort(rows.begin(), rows.end(), [](const Record& a, const Record& b) {
    return a["seat"].get<std::int64_t>() < b["seat"].get<std::int64_t>();
  });
  return rows;
}

bool VornPartyRoster::configure(const std::vector<std::string>& ids) {
  if (static_cast<int>(ids.size()) < MIN_PLAYERS || static_cast<int>(ids.size()) > MAX_SUPPORTED_PLAYERS) return false;
  // All ids are checked before any member changes, so a refused list leaves the old roster and
  // round intact.
  std::set<std::string> unique;
  for (const std::string& id : ids)
    if (id.empty() || !unique.insert(id).second) return false;
  member_ids_ = ids;
  round_id_ = 0;
  ready_members_.clear();
  return true;
}

bool VornPartyRoster::begin_round(int incoming_round) {
  if (incoming_round < 1 || incoming_round < round_id_) return false;
  // Repeating the current round succeeds and keeps those already ready.
  if (incoming_round > round_id_) {
    round_id_ = incoming_round;
    ready_members_.clear();
  }
  return true;
}

bool VornPartyRoster::mark_ready(const std::string& identifier, int incoming_round) {
  // The test against 1 matters after configure(): the round is then 0, and a call with 0 would
  // otherwise match.
  if (incoming_round < 1 || incoming_round != round_id_) return false;
  if (std::find(member_ids_.begin(), member_ids_.end(), identifier) == member_ids_.end()) return false;
  ready_members_.insert(identifier);
  return true;
}

bool VornPartyRoster::all_ready() const {
  // Without this, the loop would report an empty roster as ready.
  if (member_ids_.empty()) return false;
  for (const std::string& id : member_ids_)
    if (!ready_members_.count(id)) return false;
  return true;
}

}  // namespace vg
