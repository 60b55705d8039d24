#pragma once
// What the co-op lobby screen makes of the service's open-party rows and of
// the joined lobby's players: the numbers with their defaults and limits,
// and every text a row, a member or the status line shows. No widgets.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/record.h"

namespace vg {

struct LobbyRows {
  // Host and member names longer than this are cut with an ellipsis, so a
  // row's caption always fits its button.
  static constexpr std::size_t SHOWN_NAME_LIMIT = 24;

  struct Chapter {
    std::string chapter;  // the chapter's label ("I", "II", ...)
    std::string name;
  };

  struct OpenParty {
    std::string id, code, host;
    std::int64_t players = 1, capacity = 2;
    int chapter = 0;  // an index into the chapter table (0 without one)
    bool full() const { return players >= capacity; }
  };

  struct Member {
    std::optional<std::int64_t> seat;
    int hero = 0;
    std::string name;
    bool host = false;
    bool connected = true;
  };

  static OpenParty open_party(const Record& row, std::size_t chapter_count);
  static std::string row_text(const OpenParty& party, const std::vector<Chapter>& chapters, bool portrait);
  static std::string row_tooltip(const OpenParty& party);

  // The lobby's capacity (2 when missing, at least 1).
  static std::int64_t capacity(const Record& lobby);
  // The players' objects, sorted by seat (missing: 0), in arrival order among equals.
  static std::vector<Member> members(const Record& players);
  static std::string member_text(const Member& member, const std::string& class_label);
  static std::string room_status(const std::string& code, std::int64_t players, std::int64_t capacity);
  static std::string open_places(std::int64_t players, std::int64_t capacity);

  // The first `limit` characters of a text (whole characters, never half of one).
  static std::string first_chars(const std::string& text, std::size_t limit);
  static std::string shown_name(const std::string& name);
};

}  // namespace vg
