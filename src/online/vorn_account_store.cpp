/*
 * Keeps one session record (token, expiry, account, guest key) in memory and carries each change
 * to storage. With file storage, load() merges the session file with the credential vault, and
 * save() sends secrets to the vault and the rest to the file. With page storage, a change becomes
 * a PageCommit that poll_persistence() hands to the page, and install_page_text() takes the result
 * back into the members. Deferred mode holds a session answer until resolve_commit() replays it.
 * The storage modes share operation_serial_, which numbers their commits, and the queries read the
 * same members whichever mode is in use.
 */
#include "online/vorn_account_store.h"

#include <cmath>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/secure_random.h"
#include "platform/storage/file_system.h"

namespace vg {

namespace {

constexpr const char* ACCOUNT_FIELDS[] = {"account_id", "id", "username", "display_name", "kind", "created_at"};
// This is 2^53 - 1, the largest value up to which a double holds every integer exactly.
constexpr double MAX_EXACT_INTEGER = 9007199254740991.0;
constexpr const char* SAVE_WARNING = "Vornglade account session could not be saved to the game filesystem.";
constexpr const char* VAULT_WARNING = "Vornglade account credentials could not be saved to protected storage.";

std::string_view trim(std::string_view text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The first `limit` characters (UTF-8 code points) of the text.
std::string cut_characters(std::string_view text, std::size_t limit) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on a
  // character's first byte. With limit 1, the three bytes of "éa" give count 1 at byte 0, skip
  // byte 1 and stop at byte 2, returning the whole "é".
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) {
      if (count == limit) return std::string(text.substr(0, i));
      ++count;
    }
  }
  return std::string(text);
}

// NaN, infinities, zero and negatives become 0, and fractions are cut off (12.9 gives 12). The
// upper bound is applied before the cast, because casting a double outside the range of int64 is
// undefined behaviour.
std::int64_t clamp_to_integer(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value > MAX_EXACT_INTEGER) return static_cast<std::int64_t>(MAX_EXACT_INTEGER);
  return static_cast<std::int64_t>(value);
}

// Checks the length of 64 and printable characters only; it does not insist on hex digits,
// although keys made here come from secure_hex().
bool valid_guest_key(std::string_view key) {
  return key.size() == VornAccountStore::GUEST_KEY_LENGTH && VornAccountStore::credential_text(key);
}

}  // namespace

VornAccountStore::VornAccountStore(const Clock& clock, std::string path, std::unique_ptr<CredentialVault> vault)
    : clock_(clock), path_(std::move(path)), vault_(std::move(vault)) {
  // An injected vault is kept. With neither a vault nor a path the store stays in memory, since
  // load() and save() both stop early on an empty path.
  if (!vault_ && !path_.empty()) {
    const std::filesystem::path file(path_);
    vault_ = open_credential_vault(path_, file.parent_path() / CREDENTIALS_FILE_NAME);
  }
  load();
}

VornAccountStore::VornAccountStore(const Clock& clock, std::string path, std::unique_ptr<PageSessionObject> page)
    : clock_(clock), path_(std::move(path)) {
  page_ = std::move(page);
  // A null page falls back to the file storage of the other constructor, vault included. With a
  // page, vault_ stays null.
  if (!page_) {
    if (!path_.empty()) vault_ = open_credential_vault(path_, std::filesystem::path(path_).parent_path() / CREDENTIALS_FILE_NAME);
    load();
    return;
  }
  // Until a page record has been installed, restored_ keeps persistence_pending() true, so no
  // identity is reported and no session answer is accepted. The fallback must be loaded before the
  // first poll, because that poll may already seed an empty page store from it.
  restored_ = false;
  load_page_fallback();
  poll_persistence();
}

// ---------------------------------------------------------------- shared rules

bool VornAccountStore::credential_text(std::string_view text) {
  // Empty text passes, so callers check for emptiness or length themselves. The unsigned type
  // matters: bytes from 0x80 up would be negative in a signed char.
  for (unsigned char c : text)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

std::string VornAccountStore::answer_token(const Record& answer) {
  const Record* session = get_object(answer, "session");
  std::optional<std::string> token;
  if (session) token = get_string(*session, "token");
  // The top-level token is consulted only when the session has no string token. An empty session
  // token does not fall through; it makes the answer unusable.
  if (!token) token = get_string(answer, "token");
  if (!token) return {};
  const std::string_view trimmed = trim(*token);
  // An overlong token is refused rather than cut, and a blank inside it fails credential_text(),
  // since only the ends were trimmed.
  if (trimmed.empty() || trimmed.size() > MAX_TOKEN_LENGTH || !credential_text(trimmed)) return {};
  return std::string(trimmed);
}

// Copies by allow-list: a field not in ACCOUNT_FIELDS is dropped, whatever the service sends.
// Fields of the wrong type and texts that are blank after trimming are left out instead of being
// stored empty, so readers must allow for missing fields.
Record VornAccountStore::sanitise_account(const Record& account) {
  Record out = Record::object();
  if (!account.is_object()) return out;
  for (const char* field : ACCOUNT_FIELDS) {
    const Record* value = find_field(account, field);
    if (!value) continue;
    if (std::string_view(field) == "created_at") {
      if (const auto number = as_number(*value)) out[field] = clamp_to_integer(*number);
      continue;
    }
    if (!value->is_string()) continue;
    const std::string_view text = trim(value->get_ref<const std::string&>());
    if (!text.empty()) out[field] = cut_characters(text, MAX_ACCOUNT_TEXT);
  }
  return out;
}

// The result is in milliseconds, to match clock_.unix_ms(). For example 1,700,000,000 is taken as
// seconds and becomes 1,700,000,000,000, while 1,700,000,000,000 is returned unchanged. Anything
// that is not a positive number gives 0, which has_online_identity() reads as "no expiry".
std::int64_t VornAccountStore::normalise_expiry(const Record& value) {
  const auto number = as_number(value);
  if (!number) return 0;
  const std::int64_t ms = clamp_to_integer(*number);
  // Below 100,000,000,000 the service meant seconds.
  if (ms > 0 && ms < 100000000000LL) return ms * 1000;
  return ms;
}

// ---------------------------------------------------------------- queries

bool VornAccountStore::has_online_identity() const {
  // While a page commit is open the members may not match what the page holds, so the identity is
  // withheld. This also makes authorization_token() empty for that time.
  if (page_ && persistence_pending()) return false;
  if (token_.empty()) return false;
  // An expiry equal to the present millisecond already counts as expired. The token itself stays
  // in token_; only the queries stop reporting it.
  return expires_at_ == 0 || expires_at_ > clock_.unix_ms();
}

bool VornAccountStore::is_signed_in() const {
  return has_online_identity() && string_or(account_, "kind", "") != "guest";
}

bool VornAccountStore::is_guest_identity() const {
  return has_online_identity() && string_or(account_, "kind", "") == "guest";
}

std::string VornAccountStore::authorization_token() const { return has_online_identity() ? token_ : std::string(); }

std::string VornAccountStore::guest_key() {
  // The page's record is the key's only home: it is made when the store is seeded.
  if (page_) return persistence_pending() ? std::string() : guest_key_;
  if (!guest_key_.empty()) return guest_key_;
  // The vault failed during load(), so it is asked again before a key is made. Another error
  // returns "" and leaves the flag set, so a later call tries once more. Only a vault that answers
  // without a valid key lets a new one be made.
  if (guest_key_unreadable_ && vault_) {
    const auto stored = vault_->load(GUEST_KEY_ENTRY);
    if (stored.read == CredentialVault::Read::Error) return {};
    guest_key_unreadable_ = false;
    if (stored.read == CredentialVault::Read::Found && valid_guest_key(stored.value)) {
      guest_key_ = stored.value;
      return guest_key_;
    }
  }
  // Each random byte gives two hex digits, so 32 bytes make the 64 characters. A result of another
  // length means no key could be made, and nothing is stored.
  const std::string made = secure_hex(GUEST_KEY_LENGTH / 2);
  if (made.size() != GUEST_KEY_LENGTH) return {};
  guest_key_ = made;
  save();
  return guest_key_;
}

Record VornAccountStore::session_metadata() const {
  return Record{{"signed_in", is_signed_in()},
                {"online_identity", has_online_identity()},
                {"guest", is_guest_identity()},
                {"expires_at", expires_at_},
                {"account", account_}};
}

Record VornAccountStore::redacted_snapshot() const {
  Record out = session_metadata();
  out["schema_version"] = SCHEMA_VERSION;
  return out;
}

// With page storage the page's own status is the base, but pending and ready are overwritten with
// this store's wider view, which also counts a record not yet restored and a commit not yet
// finished.
Record VornAccountStore::persistence_status() const {
  if (page_) {
    Record out = page_status();
    const bool pending = persistence_pending();
    out["pending"] = pending;
    out["ready"] = !pending;
    out["store_operation"] = operation_serial_;
    out["completed_operation"] = completed_operation_;
    out["completed_result"] = completed_result_;
    return out;
  }
  const bool pending = pending_commit_.has_value();
  return Record{{"ready", !pending},
                {"pending", pending},
                {"failed", pending && commit_failing_},
                {"durability", deferred_commits_ ? "deferred" : "native"}};
}

std::string VornAccountStore::operation_result(std::int64_t operation) const {
  if (page_) {
    if (page_commit_ && page_commit_->serial == operation) return "pending";
    // Page storage remembers just the last finished operation. Once serial 3 has completed, asking
    // for serial 2 gives "superseded", whatever its outcome was.
    if (operation == completed_operation_ && operation != 0) return completed_result_;
    return "superseded";
  }
  if (operation == 0) return std::string();
  const auto it = operation_results_.find(operation);
  return it == operation_results_.end() ? std::string("superseded") : it->second;
}

void VornAccountStore::resolve_commit(const std::string& result) {
  if (!pending_commit_) return;
  // The commit is moved out and cleared first, so that persistence_pending() is already false when
  // the replay below emits session_changed.
  const PendingCommit commit = std::move(*pending_commit_);
  pending_commit_.reset();
  operation_results_[operation_serial_] = result;
  commit_failing_ = false;
  // A sign-out has already cleared the members, so there is nothing to replay. Any result other
  // than "committed" drops the answer.
  if (result != "committed" || commit.logout) return;
  const bool deferred = deferred_commits_;
  // Deferral is switched off for the replay; otherwise the store call would queue the same answer
  // again instead of taking it. The caller's setting is put back afterwards.
  deferred_commits_ = false;
  if (commit.refresh) {
    refresh_from_session_response(commit.answer);
  } else {
    store_auth_response(commit.answer);
  }
  deferred_commits_ = deferred;
}

// ---------------------------------------------------------------- changes

bool VornAccountStore::store_auth_response(const Record& answer, std::int64_t expected_revision) {
  // An answer without a usable token changes nothing in any mode. Past this check, true means the
  // answer was taken at once. False can also mean that it became a commit, which the caller
  // follows through operation_id() and operation_result().
  const std::string token = answer_token(answer);
  if (token.empty()) return false;
  if (page_) {
    if (persistence_pending()) return false;
    const Record* session = get_object(answer, "session");
    const Record* expiry = session ? find_field(*session, "expires_at") : nullptr;
    if (!expiry) expiry = find_field(answer, "expires_at");
    const Record* account = find_field(answer, "account");
    // The members stay untouched here; they change when the page's record is installed. An
    // expected revision of -2 stands for "the revision last installed", and any other value is
    // passed on as given. The current guest key is written along, because a commit replaces the
    // whole record.
    start_page_commit(record_text(token, expiry ? normalise_expiry(*expiry) : 0,
                                  account ? sanitise_account(*account) : Record::object(), guest_key_),
                      "auth", expected_revision == -2 ? revision_ : expected_revision);
    return false;
  }
  if (deferred_commits_) {
    pending_commit_ = PendingCommit{false, false, answer};
    operation_results_[++operation_serial_] = "pending";
    return false;
  }
  const Record* session = get_object(answer, "session");
  const Record* expiry = session ? find_field(*session, "expires_at") : nullptr;
  if (!expiry) expiry = find_field(answer, "expires_at");
  token_ = token;
  token_unreadable_ = false;
  expires_at_ = expiry ? normalise_expiry(*expiry) : 0;
  const Record* account = find_field(answer, "account");
  account_ = account ? sanitise_account(*account) : Record::object();
  // The result of save() does not alter the return value: the session holds in memory even when
  // writing fails, and save_error() tells why.
  save();
  session_changed.emit(is_signed_in(), account_);
  return true;
}

bool VornAccountStore::refresh_from_session_response(const Record& answer, std::int64_t expected_revision) {
  // A refresh only extends a session that is held. It never takes a new token from the answer.
  if (token_.empty()) return false;
  if (page_) {
    if (persistence_pending()) return false;
    const Record* session = get_object(answer, "session");
    const Record* expiry = session ? find_field(*session, "expires_at") : nullptr;
    const Record* account = get_object(answer, "account");
    // Unlike a sign-in, which resets missing fields, a refresh keeps the present expiry or account
    // when the answer lacks it.
    start_page_commit(record_text(token_, expiry ? normalise_expiry(*expiry) : expires_at_,
                                  account ? sanitise_account(*account) : account_, guest_key_),
                      "refresh", expected_revision == -2 ? revision_ : expected_revision);
    return false;
  }
  if (deferred_commits_) {
    pending_commit_ = PendingCommit{true, false, answer};
    operation_results_[++operation_serial_] = "pending";
    return false;
  }
  const Record* session = get_object(answer, "session");
  if (const Record* expiry = session ? find_field(*session, "expires_at") : nullptr) expires_at_ = normalise_expiry(*expiry);
  if (const Record* account = get_object(answer, "account")) account_ = sanitise_account(*account);
  save();
  session_changed.emit(is_signed_in(), account_);
  return true;
}

void VornAccountStore::clear_session() {
  // The generation is raised before anything else, so work begun under the old session can be told
  // apart from what follows.
  ++session_generation_;
  token_.clear();
  // Clearing this flag lets save() pass the empty token to the vault, which removes a stored token
  // that load() could not read.
  token_unreadable_ = false;
  expires_at_ = 0;
  account_ = Record::object();
  if (page_) {
    // Replaces any pending commit: a sign-out wins over an answer still being written.
    start_page_commit(record_text("", 0, Record::object(), guest_key_), "logout", -1);
    session_changed.emit(false, Record::object());
    return;
  }
  save();
  if (deferred_commits_) {
    pending_commit_ = PendingCommit{false, true, Record::object()};
    operation_results_[++operation_serial_] = "pending";
  }
  session_changed.emit(false, Record::object());
}

// ---------------------------------------------------------------- file

void VornAccountStore::load() {
  token_.clear();
  expires_at_ = 0;
  account_ = Record::object();
  guest_key_.clear();
  guest_key_unreadable_ = false;
  token_unreadable_ = false;
  file_unreadable_ = false;
  load_notice_.clear();
  if (path_.empty()) return;

  // An empty record from here on means there is no usable session file. A file that vanishes
  // between exists() and the read is treated like one that never existed, without a notice.
  std::optional<Record> record;
  const std::filesystem::path file(path_);
  if (FileSystem::exists(file)) {
    const FileRead read = FileSystem::read_file(file, MAX_FILE_BYTES);
    if (read.ok()) {
      record = parse_object(read.text);
      // A damaged session file is kept aside, never silently replaced.
      if (!record) {
        const auto aside = FileSystem::set_aside(file, clock_.unix_ms());
        log_warning("Account: " + file.filename().string() + " was damaged" +
                    (aside.empty() ? std::string(".") : "; it is kept aside as " + aside.filename().string() + "."));
        load_notice_ = "Your sign-in could not be read and was kept aside" +
                       (aside.empty() ? std::string("") : " as " + aside.filename().string()) + "; please sign in again.";
      }
    } else if (read.status != FileRead::Status::Missing) {
      file_unreadable_ = true;
      log_warning("Account: " + file.filename().string() + " could not be read (" + read.error + "); it is left as it is.");
      load_notice_ = "Your sign-in could not be read (" + read.error + "); it is not changed this session.";
    }
  }

  // The guest key: the vault's, when it holds a valid one, is never replaced.
  bool move_to_vault = false;
  if (vault_) {
    const auto stored = vault_->load(GUEST_KEY_ENTRY);
    if (stored.read == CredentialVault::Read::Error) guest_key_unreadable_ = true;
    if (stored.read == CredentialVault::Read::Found && valid_guest_key(stored.value)) guest_key_ = stored.value;
  }
  // Without a usable file only the vault's guest key is taken; the vault's token is not even
  // looked up.
  if (!record) return;

  const std::string file_key = string_or(*record, "guest_key", "");
  if (!file_key.empty()) {
    move_to_vault = true;  // a secret in clear text: out of the file at once
    if (guest_key_.empty() && !guest_key_unreadable_ && valid_guest_key(file_key)) guest_key_ = file_key;
  }

  const Record* session = get_object(*record, "session");
  // A token still in the file takes precedence over the vault's, which is read only when the file
  // has none.
  std::string token = session ? string_or(*session, "token", "") : std::string();
  if (!token.empty()) {
    move_to_vault = true;
  } else if (vault_) {
    const auto stored = vault_->load(TOKEN_ENTRY);
    if (stored.read == CredentialVault::Read::Found) token = stored.value;
    if (stored.read == CredentialVault::Read::Error) token_unreadable_ = true;
  }
  const std::string_view trimmed = trim(token);
  // Expiry and account are taken only along with a usable token, so an account is not loaded
  // without its session.
  if (!trimmed.empty() && trimmed.size() <= MAX_TOKEN_LENGTH && credential_text(trimmed)) {
    token_ = std::string(trimmed);
    if (const Record* expiry = session ? find_field(*session, "expires_at") : nullptr)
      expires_at_ = normalise_expiry(*expiry);
    if (const Record* account = find_field(*record, "account")) account_ = sanitise_account(*account);
  }
  if (move_to_vault && vault_) save();
}

bool VornAccountStore::save() {
  save_error_.clear();
  if (path_.empty()) return true;
  // This returns before the vault is reached, so with an unreadable session file changes last in
  // memory only.
  if (file_unreadable_) {
    log_warning(SAVE_WARNING);
    save_error_ = "file";
    return false;
  }
  bool ok = true;
  if (vault_) {
    // An empty token removes the stored one; a guest key is only ever added.
    bool stored = token_unreadable_ || vault_->store(TOKEN_ENTRY, token_);
    // The vault call stands left of && so that the guest key is written even when storing the
    // token has failed.
    if (!guest_key_.empty() && !guest_key_unreadable_) stored = vault_->store(GUEST_KEY_ENTRY, guest_key_) && stored;
    if (!stored) {
      log_warning(VAULT_WARNING);
      save_error_ = "vault";
      ok = false;
    }
  }
  // The secret fields are written as empty strings instead of being left out, so the file keeps
  // the record's full shape.
  Record record = Record::object();
  record["schema_version"] = SCHEMA_VERSION;
  record["session"] = Record{{"token", ""}, {"expires_at", expires_at_}};
  record["account"] = account_;
  record["guest_key"] = "";
  const std::filesystem::path file(path_);
  std::filesystem::path temp = file;
  temp += ".tmp";
  // The new text is synced under the temporary name before it replaces the file, so an interrupted
  // write leaves the old file whole. Both paths share a folder, which keeps the replacement a
  // plain rename.
  if (!FileSystem::write_synced(temp, dump_record(record, 1), 0600) || !FileSystem::replace(temp, file)) {
    FileSystem::remove(temp);
    log_warning(SAVE_WARNING);
    save_error_ = "file";
    return false;
  }
  // The rename is an entry in the folder, so the folder is synced too for it to outlast a power
  // failure.
  FileSystem::sync_folder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  return ok;
}

// ---------------------------------------------------------------- page storage

bool VornAccountStore::persistence_pending() const {
  if (!page_) return pending_commit_.has_value();
  if (!restored_ || page_commit_) return true;
  // A status without the field counts as pending, the cautious reading.
  return bool_or(page_status(), "pending", true);
}

Record VornAccountStore::page_status() const {
  if (auto status = parse_object(page_->status())) return *status;
  // An unreadable status is reported as failed and pending: poll_persistence() then asks the page
  // to retry, and takes nothing in while this lasts.
  return Record{{"ready", false}, {"pending", true}, {"failed", true}};
}

// Checks a record strictly instead of repairing it: the exact schema, session and account objects,
// a token without outer blanks and a finite expiry of 0 or more. An empty token is valid and means
// signed out; an empty guest key is valid too. Callers rely on this when they dereference the
// session, account and expiry fields unchecked.
std::optional<Record> VornAccountStore::valid_page_record(const std::string& text) {
  auto record = parse_object(text);
  if (!record) return std::nullopt;
  const auto schema = get_int(*record, "schema_version");
  const Record* session = get_object(*record, "session");
  if (!schema || *schema != SCHEMA_VERSION || !session || !get_object(*record, "account")) return std::nullopt;
  const auto key = get_string(*record, "guest_key");
  if (!key || (!key->empty() && !valid_guest_key(*key))) return std::nullopt;
  const auto token = get_string(*session, "token");
  if (!token || token->size() > MAX_TOKEN_LENGTH || trim(*token).size() != token->size()) return std::nullopt;
  if (!token->empty() && !credential_text(*token)) return std::nullopt;
  const auto expiry = get_number(*session, "expires_at");
  if (!expiry || !std::isfinite(*expiry) || *expiry < 0) return std::nullopt;
  return record;
}

// The per-user file's record (schema 2 or 3), kept to seed an empty page store.
void VornAccountStore::load_page_fallback() {
  if (path_.empty()) return;
  const std::filesystem::path file(path_);
  if (!FileSystem::exists(file)) return;
  const FileRead read = FileSystem::read_file(file, MAX_FILE_BYTES);
  if (!read.ok()) return;
  auto record = parse_object(read.text);
  if (!record) return;
  const auto schema = get_int(*record, "schema_version");
  if (!schema || (*schema != 2 && *schema != 3)) return;
  (*record)["schema_version"] = SCHEMA_VERSION;
  // The schema number was raised just above because valid_page_record() accepts only the current
  // one; a schema 2 record would otherwise be refused.
  if (!valid_page_record(dump_record(*record, -1))) return;
  const Record* session = get_object(*record, "session");
  const Record* expiry = find_field(*session, "expires_at");
  Record seed = Record::object();
  seed["schema_version"] = SCHEMA_VERSION;
  seed["session"] = Record{{"token", string_or(*session, "token", "")},
                           {"expires_at", expiry ? normalise_expiry(*expiry) : 0}};
  seed["account"] = sanitise_account(*find_field(*record, "account"));
  seed["guest_key"] = string_or(*record, "guest_key", "");
  fallback_ = std::move(seed);
}

std::string VornAccountStore::record_text(const std::string& token, std::int64_t expires_at, const Record& account,
                                          const std::string& guest_key) const {
  Record record = Record::object();
  record["schema_version"] = SCHEMA_VERSION;
  record["session"] = Record{{"token", token}, {"expires_at", expires_at}};
  record["account"] = account;
  record["guest_key"] = guest_key;
  // The compact text is also what poll_persistence() compares with the page's content to confirm a
  // commit, so it is kept unchanged in the PageCommit.
  return dump_record(record, -1);
}

void VornAccountStore::start_page_commit(std::string text, const char* kind, std::int64_t expected) {
  // Replaces whatever commit was open. Ticket 0 means the text has not been handed to the page
  // yet; the poll that follows may do so within this same call.
  page_commit_ = PageCommit{++operation_serial_, std::move(text), kind, expected, 0};
  poll_persistence();
}

// Safe to call repeatedly: each call moves on as far as the page allows and returns when it must
// wait. On an empty page store, a first poll opens operation 1, "restore", with expected revision
// 0; once that has been installed, a sign-in becomes operation 2.
void VornAccountStore::poll_persistence() {
  if (!page_) return;
  // 1.-2.
  Record status = page_status();
  if (bool_or(status, "failed", false)) {
    page_->retry();
    status = page_status();
  }
  if (bool_or(status, "pending", true)) return;
  // 3.
  const auto stored = page_->read();
  if (!stored) return;
  const std::int64_t revision = int_or(status, "revision", 0);
  // 4.
  if (page_commit_) {
    const std::int64_t operation = int_or(status, "operation", 0);
    // The page's outcome counts only if it belongs to this commit's ticket; an outcome left from
    // an earlier write is ignored.
    if (page_commit_->ticket > 0 && page_commit_->ticket == operation) {
      const std::string outcome = string_or(status, "outcome", "");
      if (outcome == "committed" || outcome == "conflict") {
        // "committed" must also be borne out by the content. If the page now holds other text, the
        // operation ends as "conflict" and that text is installed as an outside change.
        const bool committed = outcome == "committed" && *stored == page_commit_->text;
        completed_operation_ = page_commit_->serial;
        completed_result_ = committed ? "committed" : "conflict";
        // The commit is closed before installing, so the identity is no longer withheld when
        // session_changed is emitted.
        page_commit_.reset();
        install_page_text(*stored, revision, !committed);
        return;
      }
      // A failed write loses its ticket, so the next line submits the same text again in this very
      // call. While the ticket is still above 0, nothing is sent twice.
      if (outcome == "failed") page_commit_->ticket = 0;
    }
    if (page_commit_->ticket == 0) page_commit_->ticket = page_->write(page_commit_->text, page_commit_->expected);
    return;
  }
  // 5. An empty page store is seeded from the file's record, or a signed-out one.
  if (stored->empty()) {
    Record seed = fallback_ ? *fallback_ : parse_object(record_text(token_, expires_at_, account_, guest_key_)).value_or(Record::object());
    if (string_or(seed, "guest_key", "").empty()) {
      const std::string made = secure_hex(GUEST_KEY_LENGTH / 2);
      // Without a full key nothing is seeded; the store stays pending and a later poll tries
      // again.
      if (made.size() != GUEST_KEY_LENGTH) return;
      seed["guest_key"] = made;
    }
    start_page_commit(dump_record(seed, -1), "restore", 0);
    return;
  }
  // 6.
  if (*stored != installed_text_ || revision != revision_ || !restored_) install_page_text(*stored, revision, true);
}

void VornAccountStore::install_page_text(const std::string& text, std::int64_t revision, bool outside) {
  const auto record = valid_page_record(text);
  // An invalid record leaves the members as they are, restored_ included, so a first record that
  // is invalid keeps the store pending.
  if (!record) return;
  const Record& session = *get_object(*record, "session");
  const std::string token = string_or(session, "token", "");
  const Record account = sanitise_account(*find_field(*record, "account"));
  auto account_id = [](const Record& a) {
    return string_or(a, "account_id", string_or(a, "id", ""));
  };
  // The comparisons are made before the members are overwritten below. After a local sign-out
  // token_ is already empty, so installing its commit does not raise the generation a second time.
  const bool token_changed = token != token_;
  const bool was_restored = restored_;
  const bool account_changed = account_id(account) != account_id(account_);
  if (token_changed) ++session_generation_;
  token_ = token;
  expires_at_ = normalise_expiry(*find_field(session, "expires_at"));
  account_ = account;
  guest_key_ = string_or(*record, "guest_key", "");
  installed_text_ = text;
  revision_ = revision;
  restored_ = true;
  // The first restore is not an outside change, so it is not announced as one. The argument is
  // true when the account differs or the session has ended, and false when the same account merely
  // has a new token. Both signals come after all members are set, so handlers see the new state.
  if (outside && token_changed && was_restored) external_session_changed.emit(account_changed || token.empty());
  session_changed.emit(is_signed_in(), account_);
}

}  // namespace vg
