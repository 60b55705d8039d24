#pragma once
// What the Friends screen makes of the service's friend, request and trade
// lists: one row per usable entry, in the screen's order, with its text and
// the id or target its buttons act on. Pure functions over the lists as they
// came (entries that are not maps are skipped), so any answer gives rows and
// never more rows than entries.
#include <string>
#include <vector>

#include "platform/core/record.h"

namespace vg {

struct SocialRows {
  struct Friend {
    std::string name;    // shown after "@": "wanderer" when missing
    std::string target;  // the account id, else the username
    bool online = false;
  };
  enum class InboxKind { Incoming, Outgoing, Trade };
  struct Inbox {
    InboxKind kind = InboxKind::Incoming;
    std::string line;  // "WANTS TO BE FRIENDS  @name" and the like
    std::string id;    // the request or trade id
    bool active = false;      // a live trade
    bool sent_by_me = false;  // a trade invitation this player sent
    Record trade;             // the trade row (trades only)
  };

  // A username to show: trimmed, "wanderer" when missing or blank.
  static std::string shown_name(const Record* who);
  static std::vector<Friend> friends(const Record& list);
  // Incoming requests, then outgoing ones, then the trades that are
  // "invited" or "active"; `me` is the local account id.
  static std::vector<Inbox> inbox(const Record& incoming, const Record& outgoing, const Record& trades,
                                  const std::string& me);
  static std::string trim(const std::string& text);
};

}  // namespace vg
