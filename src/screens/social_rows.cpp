/*
 * Turns the service's lists into display rows, one pass per list, with nothing kept between calls.
 * Both builders take names through shown_name and read the other fields with defaults, so a
 * missing field leaves a blank value instead of dropping the row. Trades are stricter: their
 * status decides whether they get a row at all.
 */
#include "screens/social_rows.h"

namespace vg {

namespace {

// Gives null when the field is absent or not a map. shown_name accepts that null, so a request
// without a usable sender still gets a row, under "wanderer".
const Record* map_field(const Record& row, const char* key) {
  const Record* value = find_field(row, key);
  return value && value->is_object() ? value : nullptr;
}

}  // namespace

std::string SocialRows::trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // A blank text has to stop here: substr would throw if it were given npos as its start.
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  // Both positions are inclusive, hence the + 1: " ab " gives first 1 and last 2, so two
  // characters stay.
  return s.substr(first, last - first + 1);
}

std::string SocialRows::shown_name(const Record* who) {
  std::string name = who && who->is_object() ? trim(string_or(*who, "username", "")) : std::string();
  return name.empty() ? std::string("wanderer") : name;
}

std::vector<SocialRows::Friend> SocialRows::friends(const Record& list) {
  std::vector<Friend> rows;
  if (!list.is_array()) return rows;
  for (const Record& entry : list) {
    if (!entry.is_object()) continue;
    Friend row;
    row.name = shown_name(&entry);
    row.target = trim(string_or(entry, "account_id", ""));
    // Takes the raw username, not row.name, so a friend with neither field has an empty target and
    // never "wanderer".
    if (row.target.empty()) row.target = trim(string_or(entry, "username", ""));
    row.online = bool_or(entry, "online", false);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<SocialRows::Inbox> SocialRows::inbox(const Record& incoming, const Record& outgoing, const Record& trades,
                                                 const std::string& me) {
  std::vector<Inbox> rows;
  if (incoming.is_array()) {
    for (const Record& request : incoming) {
      if (!request.is_object()) continue;
      Inbox row;
      row.kind = InboxKind::Incoming;
      row.line = "WANTS TO BE FRIENDS  @" + shown_name(map_field(request, "from"));
      row.id = string_or(request, "id", "");
      rows.push_back(std::move(row));
    }
  }
  if (outgoing.is_array()) {
    for (const Record& request : outgoing) {
      if (!request.is_object()) continue;
      Inbox row;
      row.kind = InboxKind::Outgoing;
      row.line = "REQUEST SENT TO  @" + shown_name(map_field(request, "to"));
      row.id = string_or(request, "id", "");
      rows.push_back(std::move(row));
    }
  }
  if (trades.is_array()) {
    for (const Record& trade : trades) {
      if (!trade.is_object()) continue;
      const std::string status = string_or(trade, "status", "");
      if (status != "invited" && status != "active") continue;
      // The partner: the first participant who is not this player.
      const Record* partner = nullptr;
      if (const Record* people = find_field(trade, "participants"); people && people->is_array()) {
        for (const Record& p : *people)
          if (p.is_object() && string_or(p, "account_id", "") != me) {
            partner = &p;
            break;
          }
      }
      Inbox row;
      row.kind = InboxKind::Trade;
      row.active = status == "active";
      // Without the check on `me`, an empty account id would match a trade that has no
      // "invited_by".
      row.sent_by_me = !me.empty() && string_or(trade, "invited_by", "") == me;
      // A live trade is captioned as such whoever started it; the sender only matters while it is
      // an invitation.
      const char* caption = row.active ? "LIVE TRADE" : row.sent_by_me ? "INVITE SENT TO" : "TRADE INVITE FROM";
      row.line = std::string(caption) + "  @" + shown_name(partner);
      row.id = string_or(trade, "id", "");
      row.trade = trade;
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

}  // namespace vg
