/*
 * Holds the PostgreSQL schema as nine numbered SQL scripts, which `migrate()` in
 * postgres_storage.cpp runs in list order, skipping those the database already has. Later scripts
 * build on earlier ones: 6 indexes tables made by 3 and 4, and 9 adds a column to `lobbies` from
 * 4. Deleting an account cascades to most rows that refer to it, but an item stays with a NULL
 * owner. An item cannot be deleted while a listing or a trade offer refers to it, and its unique
 * key there allows at most one of each.
 */
#include "service/postgres_migrations.h"

namespace vg::service {

// SQLite's INTEGER is BIGINT here, BLOB is BYTEA, REAL is DOUBLE PRECISION.
// Where the SQLite form orders by rowid, the table has a `seq` identity.
const std::vector<PostgresMigration>& postgres_migrations() {
  // Built once, on the first call. Keep the versions ascending: the runner compares each with the
  // last one applied, so if 10 stood before 9, a database at 8 would run 10, record it, and then
  // skip 9 because 9 <= 10. A script may hold several statements but no BEGIN or COMMIT, since the
  // runner wraps it in a transaction together with the version update. For the same reason a
  // statement that PostgreSQL refuses inside a transaction block, such as CREATE INDEX
  // CONCURRENTLY, cannot go here.
  static const std::vector<PostgresMigration> list = {
      {1, R"sql(
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('guest', 'account')),
  username TEXT,
  username_key TEXT UNIQUE,
  display_name TEXT NOT NULL DEFAULT '',
  created_at_ms BIGINT NOT NULL,
  password_salt BYTEA,
  password_hash BYTEA,
  password_iterations BIGINT NOT NULL DEFAULT 0,
  guest_key_hash TEXT UNIQUE,
  last_seen_s BIGINT NOT NULL DEFAULT 0,
  last_device_id TEXT NOT NULL DEFAULT ''
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at_ms BIGINT NOT NULL,
  expires_at_ms BIGINT NOT NULL,
  device_id TEXT NOT NULL DEFAULT '',
  seq BIGINT GENERATED ALWAYS AS IDENTITY
);
CREATE INDEX sessions_by_account ON sessions(account_id, created_at_ms);
CREATE INDEX sessions_by_expiry ON sessions(expires_at_ms);
CREATE TABLE profiles (
  account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  updated_at_ms BIGINT NOT NULL
);
-- What SQLite's purge asks of a profile's text with json_valid and
-- json_extract: does it hold gold or items (or is it not JSON at all)?
CREATE FUNCTION profile_holds_something(body TEXT) RETURNS BOOLEAN LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  j JSONB;
BEGIN
  j := body::jsonb;
  RETURN COALESCE(NULLIF(j->'gold', 'null'::jsonb), '0'::jsonb) <> '0'::jsonb
      OR (jsonb_typeof(j->'inventory') = 'array' AND jsonb_array_length(j->'inventory') > 0)
      OR COALESCE(NULLIF(j->'gold_earned_total', 'null'::jsonb), '0'::jsonb) <> '0'::jsonb;
EXCEPTION WHEN others THEN
  RETURN TRUE;
END
$$;
)sql"},
      {2, R"sql(
CREATE INDEX accounts_by_kind_age ON accounts(kind, created_at_ms);
)sql"},
      {3, R"sql(
CREATE TABLE friend_requests (
  id TEXT PRIMARY KEY,
  from_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  to_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at_ms BIGINT NOT NULL,
  seq BIGINT GENERATED ALWAYS AS IDENTITY,
  UNIQUE (from_account, to_account)
);
CREATE INDEX friend_requests_to ON friend_requests(to_account, created_at_ms);
CREATE TABLE friendships (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  friend_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at_ms BIGINT NOT NULL,
  seq BIGINT GENERATED ALWAYS AS IDENTITY,
  PRIMARY KEY (account_id, friend_id)
);
)sql"},
      {4, R"sql(
CREATE TABLE lobbies (
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  capacity BIGINT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('open', 'playing')),
  is_public BIGINT NOT NULL,
  party_id TEXT NOT NULL DEFAULT '',
  match_rules BIGINT NOT NULL,
  dungeon BIGINT NOT NULL,
  host_account_id TEXT NOT NULL,
  host_device_id TEXT NOT NULL,
  host_name TEXT NOT NULL,
  created_at_ms BIGINT NOT NULL,
  match_id TEXT NOT NULL DEFAULT '',
  seed BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX lobbies_open ON lobbies(status, is_public, created_at_ms);
CREATE TABLE lobby_members (
  lobby_id TEXT NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  seat BIGINT NOT NULL,
  name TEXT NOT NULL,
  hero BIGINT NOT NULL,
  dungeon BIGINT NOT NULL,
  socket_token_hash TEXT NOT NULL,
  joined_at_ms BIGINT NOT NULL,
  PRIMARY KEY (lobby_id, device_id),
  UNIQUE (lobby_id, seat)
);
CREATE INDEX lobby_members_by_device ON lobby_members(device_id);
)sql"},
      {5, R"sql(
CREATE TABLE econ_profiles (
  account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL DEFAULT '',
  hero BIGINT NOT NULL DEFAULT 0,
  gold BIGINT NOT NULL DEFAULT 0 CHECK (gold >= 0),
  gold_earned_total BIGINT NOT NULL DEFAULT 0,
  equipped TEXT NOT NULL DEFAULT '{}',
  equipped_revision BIGINT NOT NULL DEFAULT 0,
  dungeon_progress TEXT NOT NULL DEFAULT '{}',
  total_runs BIGINT NOT NULL DEFAULT 0,
  victories BIGINT NOT NULL DEFAULT 0,
  lifetime_kills BIGINT NOT NULL DEFAULT 0,
  lifetime_damage BIGINT NOT NULL DEFAULT 0,
  best_level BIGINT NOT NULL DEFAULT 1,
  longest_run DOUBLE PRECISION NOT NULL DEFAULT 0,
  updated_at_ms BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX econ_profiles_by_device ON econ_profiles(device_id, updated_at_ms);
CREATE TABLE econ_items (
  item_id TEXT PRIMARY KEY,
  owner_id TEXT REFERENCES accounts(id) ON DELETE SET NULL,
  body TEXT NOT NULL,
  seq BIGINT NOT NULL
);
CREATE INDEX econ_items_by_owner ON econ_items(owner_id, seq);
CREATE INDEX econ_items_by_seq ON econ_items(seq);
CREATE TABLE econ_listings (
  id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL UNIQUE REFERENCES econ_items(item_id),
  seller_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  price BIGINT NOT NULL CHECK (price > 0),
  created_at_ms BIGINT NOT NULL,
  seq BIGINT GENERATED ALWAYS AS IDENTITY
);
CREATE INDEX econ_listings_newest ON econ_listings(created_at_ms DESC);
CREATE TABLE econ_trades (
  id TEXT PRIMARY KEY,
  from_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  to_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  offered_item_id TEXT NOT NULL UNIQUE REFERENCES econ_items(item_id),
  requested_item_id TEXT NOT NULL DEFAULT '',
  created_at_ms BIGINT NOT NULL,
  seq BIGINT GENERATED ALWAYS AS IDENTITY
);
CREATE INDEX econ_trades_from ON econ_trades(from_id);
CREATE INDEX econ_trades_to ON econ_trades(to_id);
CREATE INDEX econ_trades_requested ON econ_trades(requested_item_id);
CREATE TABLE econ_sales (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  request_id TEXT NOT NULL,
  item_id TEXT NOT NULL UNIQUE,
  sale_value BIGINT NOT NULL,
  formula_version BIGINT NOT NULL,
  sold_at_ms BIGINT NOT NULL,
  PRIMARY KEY (account_id, request_id)
);
CREATE TABLE econ_boss_receipts (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  receipt_id TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at_ms BIGINT NOT NULL,
  seq BIGINT GENERATED ALWAYS AS IDENTITY,
  PRIMARY KEY (account_id, receipt_id)
);
)sql"},
      {6, R"sql(
CREATE INDEX friendships_by_friend ON friendships(friend_id);
CREATE INDEX friend_requests_from ON friend_requests(from_account);
CREATE INDEX lobby_members_by_account ON lobby_members(account_id);
CREATE INDEX lobbies_by_host ON lobbies(host_account_id);
)sql"},
      // Persistent parties, their members and invitations.
      {7, R"sql(
CREATE TABLE parties (
  id TEXT PRIMARY KEY,
  leader_account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  status TEXT NOT NULL CHECK (status IN ('forming', 'ready', 'in_match')),
  lobby_id TEXT NOT NULL DEFAULT '',
  match_id TEXT NOT NULL DEFAULT '',
  dungeon BIGINT NOT NULL DEFAULT 0,
  created_at_ms BIGINT NOT NULL
);
CREATE INDEX parties_by_leader ON parties(leader_account_id);
CREATE TABLE party_members (
  account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  party_id TEXT NOT NULL REFERENCES parties(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  hero BIGINT NOT NULL DEFAULT 0,
  state TEXT NOT NULL CHECK (state IN ('camp', 'playing')),
  joined_at_ms BIGINT NOT NULL
);
CREATE INDEX party_members_by_party ON party_members(party_id, joined_at_ms);
CREATE TABLE party_invites (
  id TEXT PRIMARY KEY,
  party_id TEXT NOT NULL REFERENCES parties(id) ON DELETE CASCADE,
  from_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  to_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at_ms BIGINT NOT NULL,
  UNIQUE (party_id, to_account)
);
CREATE INDEX party_invites_to ON party_invites(to_account, created_at_ms);
CREATE INDEX party_invites_from ON party_invites(from_account);
)sql"},
      // Live trades between friends; open_pair is set (and unique) while a
      // trade is open, NULL once it closes.
      {8, R"sql(
CREATE TABLE live_trades (
  id TEXT PRIMARY KEY,
  invited_by TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  invitee TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  status TEXT NOT NULL CHECK (status IN ('invited', 'active', 'completed', 'cancelled', 'declined')),
  open_pair TEXT UNIQUE,
  inviter_offer TEXT NOT NULL DEFAULT '[]',
  invitee_offer TEXT NOT NULL DEFAULT '[]',
  inviter_confirmed BIGINT NOT NULL DEFAULT 0,
  invitee_confirmed BIGINT NOT NULL DEFAULT 0,
  created_at_ms BIGINT NOT NULL,
  updated_at_ms BIGINT NOT NULL
);
CREATE INDEX live_trades_by_inviter ON live_trades(invited_by, updated_at_ms);
CREATE INDEX live_trades_by_invitee ON live_trades(invitee, updated_at_ms);
)sql"},
      {9, R"sql(
ALTER TABLE lobbies ADD COLUMN node TEXT NOT NULL DEFAULT '';
CREATE TABLE service_nodes (
  node TEXT PRIMARY KEY,
  beat_ms BIGINT NOT NULL
);
)sql"},
  };
  // The reference stays valid for the life of the program, so callers can loop over it without a
  // copy. A new script goes at the end of the list; `open_postgres_storage()` refuses to start
  // unless the version reached equals `latest_schema_version()`, so adding a version to only one
  // of the two dialects shows up at the next start.
  return list;
}

}  // namespace vg::service
