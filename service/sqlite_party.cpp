/*
 * Keeps parties, their members and their invitations in three SQLite tables and turns rows into
 * the service's structs and back. Most calls follow one path: take a cached statement, bind values
 * in the order of the question marks, step it, then map the outcome through the shared base class.
 * Errors go into the transaction's failed flag, so an empty result is conclusive only while that
 * flag is clear. Inserts also report a duplicate key, which leaves the transaction usable. The
 * factory at the end is the way in, since the class itself is local to this file.
 */
#include "service/sqlite_party.h"

#include <string>

#include "service/service_log.h"
#include "service/sqlite_rows.h"

namespace vg::service {

// Plain SQL that a server database takes as it stands.
const char* party_schema_sql() {
  // The keys carry rules the methods rely on: account_id as the primary key of party_members lets
  // an account sit in at most one party, and UNIQUE (party_id, to_account) allows one open
  // invitation per party and recipient. The tables refer to accounts, and the later two to
  // parties, hence their order.
  return R"sql(
CREATE TABLE parties (
  id TEXT PRIMARY KEY,
  leader_account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  status TEXT NOT NULL CHECK (status IN ('forming', 'ready', 'in_match')),
  lobby_id TEXT NOT NULL DEFAULT '',
  match_id TEXT NOT NULL DEFAULT '',
  dungeon INTEGER NOT NULL DEFAULT 0,
  created_at_ms INTEGER NOT NULL
);
CREATE INDEX parties_by_leader ON parties(leader_account_id);
CREATE TABLE party_members (
  account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  party_id TEXT NOT NULL REFERENCES parties(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  hero INTEGER NOT NULL DEFAULT 0,
  state TEXT NOT NULL CHECK (state IN ('camp', 'playing')),
  joined_at_ms INTEGER NOT NULL
);
CREATE INDEX party_members_by_party ON party_members(party_id, joined_at_ms);
CREATE TABLE party_invites (
  id TEXT PRIMARY KEY,
  party_id TEXT NOT NULL REFERENCES parties(id) ON DELETE CASCADE,
  from_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  to_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at_ms INTEGER NOT NULL,
  UNIQUE (party_id, to_account)
);
CREATE INDEX party_invites_to ON party_invites(to_account, created_at_ms);
CREATE INDEX party_invites_from ON party_invites(from_account);
)sql";
}

namespace {

// The base is inherited privately, so callers see the PartyRows interface and not the statement
// helpers.
class SqlitePartyRows final : public PartyRows, private SqliteRows {
 public:
  SqlitePartyRows(sqlite3* db, std::function<sqlite3_stmt*(const char*)> prepare, bool& failed)
      : SqliteRows(db, std::move(prepare), failed) {}

  // A party id that is already taken gives duplicate, while a status outside the CHECK list is
  // recorded as a failure.
  WriteResult insert_party(const Party& p) override {
    Stmt st = stmt(
        "INSERT INTO parties (id, leader_account_id, status, lobby_id, match_id, dungeon, created_at_ms) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    st.text(p.id).text(p.leader_account_id).text(p.status).text(p.lobby_id).text(p.match_id).integer(p.dungeon)
        .integer(p.created_at_ms);
    return write_result(st.step(), "writing a party");
  }

  // Leaves created_at_ms as it was first written. An id that matches no row still finishes with
  // SQLITE_DONE, so true does not prove that a party existed.
  bool update_party(const Party& p) override {
    Stmt st = stmt(
        "UPDATE parties SET leader_account_id = ?, status = ?, lobby_id = ?, match_id = ?, dungeon = ? WHERE id = ?");
    st.text(p.leader_account_id).text(p.status).text(p.lobby_id).text(p.match_id).integer(p.dungeon).text(p.id);
    return done(st, "updating a party");
  }

  bool delete_party(std::string_view party_id) override {
    // Spelled out rather than left to the cascade, so that a database
    // without foreign keys switched on keeps no orphans either.
    {
      // The inner block ends the statement's life here, which resets it before the next delete
      // runs. Rows that refer to the party go first, so the last delete finds nothing pointing at
      // it.
      Stmt st = stmt("DELETE FROM party_invites WHERE party_id = ?");
      st.text(party_id);
      if (!done(st, "removing a party's invitations")) return false;
    }
    {
      Stmt st = stmt("DELETE FROM party_members WHERE party_id = ?");
      st.text(party_id);
      if (!done(st, "removing a party's members")) return false;
    }
    Stmt st = stmt("DELETE FROM parties WHERE id = ?");
    st.text(party_id);
    return done(st, "removing a party");
  }

  std::optional<Party> party(std::string_view party_id) override {
    Stmt st = stmt(
        "SELECT id, leader_account_id, status, lobby_id, match_id, dungeon, created_at_ms FROM parties WHERE id = ?");
    st.text(party_id);
    // No such party and a failed read both come back as nullopt; the transaction's failed flag
    // tells them apart.
    if (!row(st, "reading a party")) return std::nullopt;
    Party p;
    p.id = st.col_text(0);
    p.leader_account_id = st.col_text(1);
    p.status = st.col_text(2);
    p.lobby_id = st.col_text(3);
    p.match_id = st.col_text(4);
    p.dungeon = static_cast<int>(st.col_int(5));
    p.created_at_ms = st.col_int(6);
    return p;
  }

  // At most one row can match, because account_id is the primary key of the table.
  std::optional<PartyMember> membership(std::string_view account_id) override {
    Stmt st = stmt(
        "SELECT party_id, account_id, device_id, name, hero, state, joined_at_ms FROM party_members "
        "WHERE account_id = ?");
    st.text(account_id);
    if (!row(st, "reading a party membership")) return std::nullopt;
    return member_row(st);
  }

  // Oldest member first. Two members who joined at the same millisecond are ordered by account_id,
  // so repeated reads give the same order. An error part way returns the rows read so far with the
  // failed flag set.
  std::vector<PartyMember> members(std::string_view party_id) override {
    std::vector<PartyMember> out;
    Stmt st = stmt(
        "SELECT party_id, account_id, device_id, name, hero, state, joined_at_ms FROM party_members "
        "WHERE party_id = ? ORDER BY joined_at_ms, account_id");
    st.text(party_id);
    while (row(st, "reading party members")) out.push_back(member_row(st));
    return out;
  }

  // Gives duplicate when the account is already in a party, be it this one or another, since the
  // key is the account alone.
  WriteResult insert_member(const PartyMember& m) override {
    Stmt st = stmt(
        "INSERT INTO party_members (account_id, party_id, device_id, name, hero, state, joined_at_ms) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    st.text(m.account_id).text(m.party_id).text(m.device_id).text(m.name).integer(m.hero).text(m.state)
        .integer(m.joined_at_ms);
    return write_result(st.step(), "writing a party member");
  }

  // Does not touch party_id or joined_at_ms, so a member keeps the party and the place in the
  // joining order.
  bool update_member(const PartyMember& m) override {
    Stmt st = stmt("UPDATE party_members SET device_id = ?, name = ?, hero = ?, state = ? WHERE account_id = ?");
    st.text(m.device_id).text(m.name).integer(m.hero).text(m.state).text(m.account_id);
    return done(st, "updating a party member");
  }

  bool delete_member(std::string_view account_id) override {
    Stmt st = stmt("DELETE FROM party_members WHERE account_id = ?");
    st.text(account_id);
    return done(st, "removing a party member");
  }

  // Duplicate covers a repeated id as well as a second invitation from the same party to the same
  // account, even when another member sends it.
  WriteResult insert_invite(const PartyInvite& i) override {
    Stmt st = stmt(
        "INSERT INTO party_invites (id, party_id, from_account, to_account, created_at_ms) VALUES (?, ?, ?, ?, ?)");
    st.text(i.id).text(i.party_id).text(i.from_account).text(i.to_account).integer(i.created_at_ms);
    return write_result(st.step(), "writing a party invitation");
  }

  std::optional<PartyInvite> invite(std::string_view invite_id) override {
    Stmt st = stmt("SELECT id, party_id, from_account, to_account, created_at_ms FROM party_invites WHERE id = ?");
    st.text(invite_id);
    if (!row(st, "reading a party invitation")) return std::nullopt;
    return invite_row(st);
  }

  // Oldest invitations first, with the id settling equal times. SQLite reads a negative LIMIT as
  // no limit, and 0 gives an empty list.
  std::vector<PartyInvite> invites_to(std::string_view account_id, int limit) override {
    std::vector<PartyInvite> out;
    Stmt st = stmt(
        "SELECT id, party_id, from_account, to_account, created_at_ms FROM party_invites WHERE to_account = ? "
        "ORDER BY created_at_ms, id LIMIT ?");
    st.text(account_id).integer(limit);
    while (row(st, "reading party invitations")) out.push_back(invite_row(st));
    return out;
  }

  int count_invites_of_party(std::string_view party_id) override {
    Stmt st = stmt("SELECT COUNT(*) FROM party_invites WHERE party_id = ?");
    st.text(party_id);
    // COUNT(*) yields a row even for a party without invitations, so a missing row means failure.
    // Callers must test for -1 before comparing the count with a maximum.
    if (!row(st, "counting party invitations")) return -1;
    return static_cast<int>(st.col_int(0));
  }

  bool delete_invite(std::string_view invite_id) override {
    Stmt st = stmt("DELETE FROM party_invites WHERE id = ?");
    st.text(invite_id);
    return done(st, "removing a party invitation");
  }

 private:
  // Reads by position, so the SELECT lists in membership() and members() must both keep this
  // column order. It starts with party_id, unlike the INSERT, which starts with account_id.
  static PartyMember member_row(const Stmt& st) {
    PartyMember m;
    m.party_id = st.col_text(0);
    m.account_id = st.col_text(1);
    m.device_id = st.col_text(2);
    m.name = st.col_text(3);
    m.hero = static_cast<int>(st.col_int(4));
    m.state = st.col_text(5);
    m.joined_at_ms = st.col_int(6);
    return m;
  }
  // Shared by invite() and invites_to(); a change to either column list has to be made in both and
  // here.
  static PartyInvite invite_row(const Stmt& st) {
    PartyInvite i;
    i.id = st.col_text(0);
    i.party_id = st.col_text(1);
    i.from_account = st.col_text(2);
    i.to_account = st.col_text(3);
    i.created_at_ms = st.col_int(4);
    return i;
  }
};

}  // namespace

// The returned object holds a reference to `failed`, so that flag must outlive it.
std::unique_ptr<PartyRows> make_sqlite_party_rows(sqlite3* db, std::function<sqlite3_stmt*(const char*)> prepare,
                                                  bool& failed) {
  return std::make_unique<SqlitePartyRows>(db, std::move(prepare), failed);
}

}  // namespace vg::service
