/*
 * Turns the loosely typed records of the lobby service into plain values, and those values into
 * the captions the lobby screen shows. open_party() and members() read a record, fill gaps with
 * defaults and pull numbers into range; the text functions then format the resulting structs.
 * Everything is static and keeps no state, so the calls need no particular order.
 */
#include "screens/lobby_rows.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/utf8.h"

namespace vg {

namespace {

constexpr std::int64_t FIELD_LIMIT = 1'000'000;

// Changes ASCII letters alone. The bytes of a multi-byte UTF-8 character lie outside 'a' to 'z',
// so accented letters pass through as they are.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

template <class... Args>
std::string format(const char* pattern, Args... args) {
  // The first pass writes nothing and returns the length needed; an error (negative) or an empty
  // result ends here.
  const int n = std::snprintf(nullptr, 0, pattern, args...);
  if (n <= 0) return std::string();
  // One byte more than the text, because snprintf also writes a terminator; the resize below drops
  // it again.
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern, args...);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::int64_t> whole(const Record& record, const char* key) {
  return get_int(record, key, -FIELD_LIMIT, FIELD_LIMIT);
}

}  // namespace

std::string LobbyRows::first_chars(const std::string& text, std::size_t limit) {
  if (utf8_length(text) <= limit) return text;
  // utf8_offset() turns the character count into a byte position, since substr() counts bytes.
  return text.substr(0, utf8_offset(text, limit));
}

std::string LobbyRows::shown_name(const std::string& name) {
  if (utf8_length(name) <= SHOWN_NAME_LIMIT) return name;
  // The ellipsis takes one of the 24 places: a 25-character name becomes 23 characters and the
  // ellipsis.
  return first_chars(name, SHOWN_NAME_LIMIT - 1) + "\u2026";
}

LobbyRows::OpenParty LobbyRows::open_party(const Record& row, std::size_t chapter_count) {
  OpenParty p;
  p.id = string_or(row, "id", "");
  p.code = string_or(row, "code", "------");
  p.host = string_or(row, "host_name", "Wanderer");
  p.players = std::max<std::int64_t>(0, whole(row, "players").value_or(1));
  p.capacity = std::max<std::int64_t>(1, whole(row, "capacity").value_or(2));
  // Without chapters, last stays 0: subtracting 1 would give -1, and clamp needs its upper bound
  // not below its lower one. With 5 chapters, a host_dungeon of 9 becomes 4.
  const std::int64_t last = chapter_count == 0 ? 0 : static_cast<std::int64_t>(chapter_count) - 1;
  p.chapter = static_cast<int>(std::clamp<std::int64_t>(whole(row, "host_dungeon").value_or(0), 0, last));
  return p;
}

std::string LobbyRows::row_text(const OpenParty& p, const std::vector<Chapter>& chapters, bool portrait) {
  // Stays blank when the index lies outside the table, so the row still shows its room, host and
  // player count.
  Chapter chapter;
  if (p.chapter >= 0 && static_cast<std::size_t>(p.chapter) < chapters.size()) chapter = chapters[std::size_t(p.chapter)];
  const std::string host = upper(shown_name(p.host));
  const std::string code = shown_name(p.code);
  const std::string name = upper(chapter.name);
  const auto players = static_cast<long long>(p.players);
  const auto capacity = static_cast<long long>(p.capacity);
  if (portrait) {
    return format("ROOM %s  \u2022  %s  \u2022  %lld/%lld\nCHAPTER %s  \u2014  %s\n%s", code.c_str(), host.c_str(),
                  players, capacity, chapter.chapter.c_str(), name.c_str(), p.full() ? "PARTY FULL" : "TAP TO JOIN  >");
  }
  return format("ROOM %s  \u2022  %s  \u2022  %lld / %lld WANDERERS\nCHAPTER %s  \u2014  %s    %s", code.c_str(),
                host.c_str(), players, capacity, chapter.chapter.c_str(), name.c_str(),
                p.full() ? "PARTY FULL" : "JOIN  >");
}

std::string LobbyRows::row_tooltip(const OpenParty& p) {
  return format("%lld of %lld places filled.", static_cast<long long>(p.players), static_cast<long long>(p.capacity));
}

std::int64_t LobbyRows::capacity(const Record& lobby) {
  return std::max<std::int64_t>(1, whole(lobby, "capacity").value_or(2));
}

std::vector<LobbyRows::Member> LobbyRows::members(const Record& players) {
  std::vector<Member> out;
  if (!players.is_array()) return out;
  for (const Record& p : players) {
    if (!p.is_object()) continue;
    Member m;
    m.seat = whole(p, "seat");
    m.hero = static_cast<int>(get_int(p, "hero", 0, 1'000).value_or(0));
    m.name = string_or(p, "name", "Wanderer");
    m.host = bool_or(p, "is_host", false);
    m.connected = bool_or(p, "connected", true);
    out.push_back(std::move(m));
  }
  // A stable sort, so that players with equal seats don't swap places between two updates that
  // list them alike.
  std::stable_sort(out.begin(), out.end(),
                   [](const Member& a, const Member& b) { return a.seat.value_or(0) < b.seat.value_or(0); });
  return out;
}

std::string LobbyRows::member_text(const Member& m, const std::string& class_label) {
  return shown_name(m.name) + (m.host ? " \u00b7 Host" : "") + "\n" + class_label + " \u00b7 " +
         (m.connected ? "Connected" : "Reconnecting");
}

std::string LobbyRows::room_status(const std::string& code, std::int64_t players, std::int64_t capacity) {
  return format("ROOM %s  \u2022  %lld/%lld WANDERERS", code.c_str(), static_cast<long long>(players),
                static_cast<long long>(capacity));
}

std::string LobbyRows::open_places(std::int64_t players, std::int64_t capacity) {
  // Held at 0 when a party has more players than places: 5 players with a capacity of 4 give 0,
  // not -1.
  return format("%lld open places", static_cast<long long>(std::max<std::int64_t>(0, capacity - players)));
}

}  // namespace vg
