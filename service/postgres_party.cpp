/*
 * Stores parties, their members and their invitations over one transaction's connection. Each
 * method binds its values in placeholder order and passes the SQL to the shared `pg::Statements`,
 * which logs an error, sets the transaction's failed flag and from then on sends nothing. Reads
 * then come back empty, so a caller that must tell "no such row" from "storage failed" has to look
 * at the flag. Inserts separate a taken key from a failure through `WriteResult`.
 */
#include "service/postgres_party.h"

#include "service/postgres_rows.h"

namespace vg::service {
namespace {

// `member_from` reads by these positions and `insert_member` binds in this order, so the three
// change together.
constexpr const char* kMemberColumns = "party_id, account_id, device_id, name, hero, state, joined_at_ms";
// The order also matches the fields of `PartyInvite`, which `invite_from` fills by position.
constexpr const char* kInviteColumns = "id, party_id, from_account, to_account, created_at_ms";

class PostgresPartyRows final : public PartyRows {
 public:
  PostgresPartyRows(pg::Connection& c, bool& failed) : s_(c, failed) {}

  // `duplicate` here means that the party id exists already, the only unique key of the table. An
  // unknown leader account breaks the foreign key instead, which is an error and fails the
  // transaction.
  WriteResult insert_party(const Party& party) override {
    pg::Params p;
    p.text(party.id).text(party.leader_account_id).text(party.status).text(party.lobby_id).text(party.match_id)
        .integer(party.dungeon).integer(party.created_at_ms);
    return s_.insert(
        "INSERT INTO parties (id, leader_account_id, status, lobby_id, match_id, dungeon, created_at_ms) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
        p, "writing a party");
  }

  // The creation time is left as it was. The result is true even if no party has this id, because
  // only errors are reported.
  bool update_party(const Party& party) override {
    pg::Params p;
    p.text(party.leader_account_id).text(party.status).text(party.lobby_id).text(party.match_id).integer(party.dungeon)
        .text(party.id);
    return s_.write(
        "UPDATE parties SET leader_account_id = $1, status = $2, lobby_id = $3, match_id = $4, dungeon = $5 "
        "WHERE id = $6",
        p, "updating a party");
  }

  // Removes the rows that refer to the party before the party itself. If a step fails, the earlier
  // deletes are not undone here; the failed flag makes the transaction refuse to commit, so none
  // of them lasts.
  bool delete_party(std::string_view party_id) override {
    // Spelled out as in the SQLite form rather than left to the cascade.
    for (const auto& [sql, what] :
         {std::pair{"DELETE FROM party_invites WHERE party_id = $1", "removing a party's invitations"},
          std::pair{"DELETE FROM party_members WHERE party_id = $1", "removing a party's members"},
          std::pair{"DELETE FROM parties WHERE id = $1", "removing a party"}}) {
      pg::Params p;
      p.text(party_id);
      // Stops at the first failure, since later statements would be refused anyway.
      if (!s_.write(sql, p, what)) return false;
    }
    return true;
  }

  std::optional<Party> party(std::string_view party_id) override {
    pg::Params p;
    p.text(party_id);
    pg::Result r = s_.query(
        "SELECT id, leader_account_id, status, lobby_id, match_id, dungeon, created_at_ms FROM parties WHERE id = $1",
        p, "reading a party");
    if (r.rows() == 0) return std::nullopt;
    Party out;
    out.id = r.text(0, 0);
    out.leader_account_id = r.text(0, 1);
    out.status = r.text(0, 2);
    out.lobby_id = r.text(0, 3);
    out.match_id = r.text(0, 4);
    out.dungeon = static_cast<int>(r.integer(0, 5));
    out.created_at_ms = r.integer(0, 6);
    return out;
  }

  // At most one row can match, because `account_id` alone is the primary key: an account is in one
  // party at a time.
  std::optional<PartyMember> membership(std::string_view account_id) override {
    static const std::string sql = std::string("SELECT ") + kMemberColumns + " FROM party_members WHERE account_id = $1";
    pg::Params p;
    p.text(account_id);
    pg::Result r = s_.query(sql.c_str(), p, "reading a party membership");
    if (r.rows() == 0) return std::nullopt;
    return member_from(r, 0);
  }

  // Members come in the order they joined, which gives callers the same order on every read.
  std::vector<PartyMember> members(std::string_view party_id) override {
    // Ties in time go by id in byte order, as SQLite compares text.
    static const std::string sql = std::string("SELECT ") + kMemberColumns +
                                   " FROM party_members WHERE party_id = $1 ORDER BY joined_at_ms, account_id COLLATE \"C\"";
    pg::Params p;
    p.text(party_id);
    pg::Result r = s_.query(sql.c_str(), p, "reading party members");
    std::vector<PartyMember> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(member_from(r, i));
    return out;
  }

  // Answers `duplicate` when the account is already a member of a party, this one or another. The
  // existing membership is left untouched.
  WriteResult insert_member(const PartyMember& m) override {
    static const std::string sql = std::string("INSERT INTO party_members (") + kMemberColumns +
                                   ") VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING";
    pg::Params p;
    p.text(m.party_id).text(m.account_id).text(m.device_id).text(m.name).integer(m.hero).text(m.state)
        .integer(m.joined_at_ms);
    return s_.insert(sql.c_str(), p, "writing a party member");
  }

  // The account is the key, and `party_id` and the joining time are not written. Moving an account
  // to another party therefore takes `delete_member` followed by `insert_member`.
  bool update_member(const PartyMember& m) override {
    pg::Params p;
    p.text(m.device_id).text(m.name).integer(m.hero).text(m.state).text(m.account_id);
    return s_.write("UPDATE party_members SET device_id = $1, name = $2, hero = $3, state = $4 WHERE account_id = $5",
                    p, "updating a party member");
  }

  bool delete_member(std::string_view account_id) override {
    pg::Params p;
    p.text(account_id);
    return s_.write("DELETE FROM party_members WHERE account_id = $1", p, "removing a party member");
  }

  // A second invitation of the same account to the same party is a `duplicate`, whoever sends it,
  // as the table is unique on party and invitee. Invitations from different parties can stand side
  // by side.
  WriteResult insert_invite(const PartyInvite& i) override {
    static const std::string sql = std::string("INSERT INTO party_invites (") + kInviteColumns +
                                   ") VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING";
    pg::Params p;
    p.text(i.id).text(i.party_id).text(i.from_account).text(i.to_account).integer(i.created_at_ms);
    return s_.insert(sql.c_str(), p, "writing a party invitation");
  }

  std::optional<PartyInvite> invite(std::string_view invite_id) override {
    static const std::string sql = std::string("SELECT ") + kInviteColumns + " FROM party_invites WHERE id = $1";
    pg::Params p;
    p.text(invite_id);
    pg::Result r = s_.query(sql.c_str(), p, "reading a party invitation");
    if (r.rows() == 0) return std::nullopt;
    return invite_from(r, 0);
  }

  // Oldest first, so the limit hides the newest: with invitations made at 10, 20 and 30 and a
  // limit of 2, those of 10 and 20 are returned.
  std::vector<PartyInvite> invites_to(std::string_view account_id, int limit) override {
    static const std::string sql = std::string("SELECT ") + kInviteColumns +
                                   " FROM party_invites WHERE to_account = $1 ORDER BY created_at_ms, id COLLATE \"C\" "
                                   "LIMIT $2";
    pg::Params p;
    p.text(account_id).integer(limit);
    pg::Result r = s_.query(sql.c_str(), p, "reading party invitations");
    std::vector<PartyInvite> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(invite_from(r, i));
    return out;
  }

  int count_invites_of_party(std::string_view party_id) override {
    pg::Params p;
    p.text(party_id);
    pg::Result r = s_.query("SELECT COUNT(*) FROM party_invites WHERE party_id = $1", p, "counting party invitations");
    // -1 means that the count could not be read; zero is a real answer.
    if (s_.failed() || r.rows() == 0) return -1;
    return static_cast<int>(r.integer(0, 0));
  }

  bool delete_invite(std::string_view invite_id) override {
    pg::Params p;
    p.text(invite_id);
    return s_.write("DELETE FROM party_invites WHERE id = $1", p, "removing a party invitation");
  }

 private:
  static PartyMember member_from(const pg::Result& r, int i) {
    PartyMember m;
    m.party_id = r.text(i, 0);
    m.account_id = r.text(i, 1);
    m.device_id = r.text(i, 2);
    m.name = r.text(i, 3);
    m.hero = static_cast<int>(r.integer(i, 4));
    m.state = r.text(i, 5);
    m.joined_at_ms = r.integer(i, 6);
    return m;
  }
  // Aggregate initialisation: the values must stand in the order in which `PartyInvite` declares
  // its fields.
  static PartyInvite invite_from(const pg::Result& r, int i) {
    return PartyInvite{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.integer(i, 4)};
  }

  // Keeps references to the transaction's connection and flag, so this object must not outlive the
  // transaction.
  pg::Statements s_;
};

}  // namespace

std::unique_ptr<PartyRows> make_postgres_party_rows(pg::Connection& c, bool& failed) {
  return std::make_unique<PostgresPartyRows>(c, failed);
}

}  // namespace vg::service
