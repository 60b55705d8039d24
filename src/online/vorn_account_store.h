#pragma once
// The player's online identity between runs: the service's session token with
// its expiry, the sanitised account description and the guest key, kept as
// one record in "vornglade_account.json" in the per-user folder.
//
// The file never holds a secret: the token and the guest key live in the
// credential vault (Secret Service, or a 0600 file beside the session file),
// and the file's `session`.`token` and `guest_key` are empty. An older file
// that still carries them is read as before and its values move into the
// vault at once. The file is written to a temporary name and renamed over.
//
// Nothing here talks to the service; OnlineClient is the only user.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/storage/credential_vault.h"
#include "platform/web/page_session_object.h"

namespace vg {

class VornAccountStore {
 public:
  static constexpr const char* FILE_NAME = "vornglade_account.json";
  static constexpr const char* CREDENTIALS_FILE_NAME = "vornglade_account.credentials";
  static constexpr int SCHEMA_VERSION = 3;
  static constexpr std::size_t MAX_TOKEN_LENGTH = 4096;
  static constexpr std::size_t GUEST_KEY_LENGTH = 64;
  static constexpr std::size_t MAX_ACCOUNT_TEXT = 80;
  // The session file is small; a larger one is not read (left as it is).
  static constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 20;
  // Vault entry names.
  static constexpr const char* TOKEN_ENTRY = "token";
  static constexpr const char* GUEST_KEY_ENTRY = "guest_key";

  // `path` empty: no file (memory only). `vault` null: the Secret Service, or
  // the credentials file beside `path`. Loads at once; emits nothing.
  VornAccountStore(const Clock& clock, std::string path, std::unique_ptr<CredentialVault> vault = nullptr);
  // Page storage (the browser page's session object): the page holds the whole
  // record, credentials included, and every change is an asynchronous commit.
  // The file at `path` is only read, once, to seed an empty page store.
  VornAccountStore(const Clock& clock, std::string path, std::unique_ptr<PageSessionObject> page);
  VornAccountStore(const VornAccountStore&) = delete;
  VornAccountStore& operator=(const VornAccountStore&) = delete;

  // Queries.
  bool has_online_identity() const;
  bool is_signed_in() const;
  bool is_guest_identity() const;
  std::string authorization_token() const;
  // Makes and saves a key when none is held. Never replaces a stored key: when
  // the vault could not be read at start-up, "" until it can.
  std::string guest_key();
  Record account_metadata() const { return account_; }
  Record session_metadata() const;
  Record redacted_snapshot() const;
  bool uses_async_storage() const { return deferred_commits_ || page_ != nullptr; }
  bool persistence_pending() const;
  Record persistence_status() const;
  std::int64_t storage_revision() const { return revision_; }
  bool uses_page_storage() const { return page_ != nullptr; }
  std::int64_t session_generation() const { return session_generation_; }
  std::int64_t operation_id() const { return operation_serial_; }
  std::string operation_result(std::int64_t operation) const;
  const std::string& path() const { return path_; }
  std::int64_t expires_at() const { return expires_at_; }
  const char* vault_kind() const { return vault_ ? vault_->kind() : "none"; }

  // Changes. Each accepted one is saved, then announced.
  bool store_auth_response(const Record& answer, std::int64_t expected_revision = -2);
  bool refresh_from_session_response(const Record& answer, std::int64_t expected_revision = -2);
  void clear_session();
  // Page storage: advances commits and takes in the page's record; called every frame.
  void poll_persistence();

  // ---- deferred commits ----
  // Storage that commits later (the browser's page storage works this way):
  // a session answer is not taken at once but becomes a commit with its own
  // operation serial, "pending" until resolve_commit(), which takes it
  // ("committed") or drops it ("conflict": another window wrote first).
  // Desktop storage never defers; tests switch it on.
  // A sign-out clears the session here at once and commits it the same way.
  void set_deferred_commits(bool on) { deferred_commits_ = on; }
  void resolve_commit(const std::string& result);
  // The pending commit keeps failing to write (it stays pending) until resolved.
  void set_commit_failing(bool on) { commit_failing_ = on; }

  // (signed_in, account copy)
  Signal<bool, Record> session_changed;
  // Another window changed the session (browser storage only; never on desktop).
  Signal<bool> external_session_changed;

  // Shared rules, public for their tests.
  static Record sanitise_account(const Record& account);
  static std::int64_t normalise_expiry(const Record& value);
  // Printable ASCII without blanks (0x21..0x7e), the only form a token or key may take.
  static bool credential_text(std::string_view text);
  // The token of an answer: session.token, else token; trimmed; "" when unusable.
  static std::string answer_token(const Record& answer);

  // Why the last save did not reach the disk ("" after a good one).
  const std::string& save_error() const { return save_error_; }

 private:
  void load();
  bool save();
  // ---- page storage ----
  struct PageCommit {
    std::int64_t serial = 0;
    std::string text;
    std::string kind;  // "auth", "refresh", "logout" or "restore"
    std::int64_t expected = 0;
    std::int64_t ticket = 0;
  };
  Record page_status() const;
  void load_page_fallback();
  std::string record_text(const std::string& token, std::int64_t expires_at, const Record& account,
                          const std::string& guest_key) const;
  void start_page_commit(std::string text, const char* kind, std::int64_t expected);
  void install_page_text(const std::string& text, std::int64_t revision, bool outside);
  static std::optional<Record> valid_page_record(const std::string& text);

  std::unique_ptr<PageSessionObject> page_;
  bool restored_ = true;
  std::int64_t revision_ = 0;
  std::string installed_text_;
  std::optional<Record> fallback_;
  std::optional<PageCommit> page_commit_;
  std::int64_t completed_operation_ = 0;
  std::string completed_result_;

  const Clock& clock_;
  std::string path_;
  std::unique_ptr<CredentialVault> vault_;
  std::string token_;
  std::int64_t expires_at_ = 0;
  Record account_ = Record::object();
  std::string guest_key_;
  // The vault's guest key could not be read: never write one over it.
  bool guest_key_unreadable_ = false;
  // The vault's token could not be read: it stays until a session replaces or clears it.
  bool token_unreadable_ = false;
  // The session file exists but could not be read: it is never written over.
  bool file_unreadable_ = false;
  std::string load_notice_;
  std::int64_t session_generation_ = 0;
  std::string save_error_;
  struct PendingCommit {
    bool refresh = false;
    bool logout = false;
    Record answer;
  };
  bool deferred_commits_ = false;
  bool commit_failing_ = false;
  std::optional<PendingCommit> pending_commit_;
  std::int64_t operation_serial_ = 0;
  std::map<std::int64_t, std::string> operation_results_;

 public:
  // What the player is told about the session file after load ("" when nothing went wrong).
  const std::string& load_notice() const { return load_notice_; }
};

}  // namespace vg
