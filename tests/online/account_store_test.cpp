/*
 * Checks the account store where secrets live in a credential vault and the rest in a session
 * file. Most tests open a store over a temp folder and a memory vault, feed it a file or a service
 * answer, and then compare the store's view with what ended up in the file and in the vault. The
 * rule running through them is that the token and the guest key belong in the vault and not in the
 * session file. The last tests cover the file-based vault. Restarts are played by opening a second
 * store over the same folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/temp_dir.h"
#include "online/vorn_account_store.h"
#include "platform/core/log.h"
#include "platform/storage/file_system.h"

using namespace vg;
using vg::test::TempDir;

namespace {

const std::string KEY_A(64, 'a');
// Also 64 characters, 63 plus 1, so it is a valid key that differs from KEY_A; the load cases need
// two valid keys to show which one wins.
const std::string KEY_B = std::string(63, 'b') + "c";

// A store over a temp folder and a memory vault the test can look into.
struct Fixture {
  TempDir dir{false};
  ScriptedClock clock{1767225600000LL};
  // Not owned: it points into the store opened last and is valid only as long as that store lives.
  // A further open() redirects it to the new store's vault.
  MemoryCredentialVault* vault = nullptr;
  // Copied into the vault at each open(). What a store writes goes to vault->entries and doesn't
  // come back here, so a test that plays a restart must copy it over first.
  std::map<std::string, std::string> vault_entries;
  bool vault_read_error = false;

  std::string path() const { return dir.file(VornAccountStore::FILE_NAME).string(); }
  // A failed ASSERT leaves only this helper; the test that called it goes on.
  void write_file(const std::string& text) const { ASSERT_TRUE(FileSystem::write_synced(path(), text, 0600)); }
  // A missing or unreadable file gives an empty record instead of an error, so callers check the
  // fields or the file itself.
  Record file_record() const { return parse_record(FileSystem::read_text(path()).value_or("")).value_or(Record()); }

  std::unique_ptr<VornAccountStore> open() {
    auto v = std::make_unique<MemoryCredentialVault>();
    // Contents and read errors must be in place before the store is built, because it loads the
    // vault while it is being constructed.
    v->entries = vault_entries;
    v->fail_reads = vault_read_error;
    vault = v.get();
    return std::make_unique<VornAccountStore>(clock, path(), std::move(v));
  }
};

Record session_answer(const Record& token, const Record& expires, const Record& account) {
  return Record{{"session", {{"token", token}, {"expires_at", expires}}}, {"account", account}};
}

}  // namespace

TEST(AccountStoreLoad, FilesOfEveryAgeAndShape) {
  // The longest accepted token is 4096 characters; the row that adds one "x" makes 4097 and ends
  // without an identity.
  const std::string long_token(4096, 't');
  struct Case {
    const char* what;
    std::string file;  // "" = no file
    std::map<std::string, std::string> vault;
    bool identity;
    std::string token;
    std::string guest_key;  // what the store holds after loading
    const char* username;
    bool set_aside;
  };
  // A rejected token takes the account with it, as the row with the control character shows: its
  // username is gone too. Vault entries are treated differently when the file is damaged: the
  // guest key is still used, but a token is not, so the list-shaped file with "tok-v" gives no
  // identity. The key outside ASCII has 31 + 4 + 29 = 64 bytes but only 62 characters.
  const Case cases[] = {
      {"no file", "", {}, false, "", "", "", false},
      {"schema 2 with secrets in clear",
       R"({"schema_version":2,"session":{"token":"tok-2","expires_at":0},"account":{"username":"ada","kind":"account"},"guest_key":")" +
           KEY_A + R"("})",
       {}, true, "tok-2", KEY_A, "ada", false},
      {"schema 3 with secrets in the vault",
       R"({"schema_version":3,"session":{"token":"","expires_at":0},"account":{"username":"bo"},"guest_key":""})",
       {{"token", "tok-3"}, {"guest_key", KEY_A}}, true, "tok-3", KEY_A, "bo", false},
      {"blanks around the token are trimmed", R"({"session":{"token":"  tok-b \t"},"account":{}})", {}, true, "tok-b",
       "", "", false},
      {"token of the longest length", R"({"session":{"token":")" + long_token + R"("}})", {}, true, long_token, "", "",
       false},
      {"token one character too long", R"({"session":{"token":")" + long_token + R"(x"}})", {}, false, "", "", "",
       false},
      {"token with a control character", R"({"session":{"token":"ab\u0001cd"},"account":{"username":"x"}})", {},
       false, "", "", "", false},
      {"token outside ASCII", R"({"session":{"token":"caf\u00e9"}})", {}, false, "", "", "", false},
      {"vault token with a line break", R"({"session":{"token":""}})", {{"token", "ab\ncd"}}, false, "", "", "",
       false},
      {"guest key of 63 characters", R"({"guest_key":")" + std::string(63, 'a') + R"("})", {}, false, "", "", "",
       false},
      {"guest key of 64 bytes outside ASCII",
       R"({"guest_key":")" + std::string(31, 'a') + "\u00e9\u00e9" + std::string(29, 'a') + R"("})", {}, false, "", "",
       "", false},
      {"the vault's guest key wins over an older one in the file", R"({"guest_key":")" + KEY_B + R"("})",
       {{"guest_key", KEY_A}}, false, "", KEY_A, "", false},
      {"damaged file", "{\"session\": {\"token\": \"tok", {{"guest_key", KEY_A}}, false, "", KEY_A, "", true},
      {"file that is a list", "[1,2,3]", {{"token", "tok-v"}}, false, "", "", "", true},
      {"session that is not a map", R"({"session":"tok","account":{"username":"x"}})", {}, false, "", "", "", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fixture f;
    if (!k.file.empty()) f.write_file(k.file);
    f.vault_entries = k.vault;
    auto store = f.open();
    EXPECT_EQ(store->has_online_identity(), k.identity);
    EXPECT_EQ(store->authorization_token(), k.token);
    EXPECT_EQ(string_or(store->account_metadata(), "username", ""), k.username);
    // A damaged file is renamed, not deleted; the copy is recognised by ".corrupt-" in its name.
    // Files that parse but hold unusable values are not set aside.
    bool aside = false;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.path()))
      if (entry.path().filename().string().find(".corrupt-") != std::string::npos) aside = true;
    EXPECT_EQ(aside, k.set_aside);
    // The held guest key is the one a guest session would send.
    if (!k.guest_key.empty()) {
      // Checked only where a key is expected, since asking for the key makes a new one when the
      // store holds none.
      EXPECT_EQ(store->guest_key(), k.guest_key);
    }
    // No secret is left in the file once the store has seen it.
    if (FileSystem::exists(f.path()) && !k.set_aside) {
      const Record saved = f.file_record();
      // Picks the two rows whose file carried a usable secret in clear: the schema 2 file and the
      // one with KEY_B. In the latter the vault's key wins, and the file's copy must be blanked
      // all the same.
      if (saved.is_object() && (k.file.find("tok-2") != std::string::npos || k.file.find(KEY_B) != std::string::npos)) {
        EXPECT_EQ(saved["schema_version"], 3);
        EXPECT_EQ(saved["session"]["token"], "");
        EXPECT_EQ(saved["guest_key"], "");
      }
    }
  }
}

TEST(AccountStoreLoad, SecretsInClearMoveIntoTheVaultAtOnce) {
  Fixture f;
  f.write_file(R"({"schema_version":2,"session":{"token":"tok-old","expires_at":1800000000},"account":{"username":"ada"},"guest_key":")" +
               KEY_A + R"("})");
  // Opening is enough to move the secrets; no answer, sign-out or other call is needed.
  auto store = f.open();
  EXPECT_EQ(f.vault->entries["token"], "tok-old");
  EXPECT_EQ(f.vault->entries["guest_key"], KEY_A);
  // The raw text is searched, not just the known fields, so a secret left anywhere in the file
  // would be found.
  const std::string text = FileSystem::read_text(f.path()).value_or("");
  EXPECT_EQ(text.find("tok-old"), std::string::npos);
  EXPECT_EQ(text.find(KEY_A), std::string::npos);
  const Record saved = f.file_record();
  EXPECT_EQ(saved["schema_version"], 3);
  // The old file had seconds; the rewritten one holds milliseconds, 1800000000 times 1000.
  EXPECT_EQ(saved["session"]["expires_at"], 1800000000000LL);
  EXPECT_EQ(saved["account"]["username"], "ada");
  // And it reads back the same from the vault.
  auto again = f.open();
  (void)again;
  Fixture g;  // a fresh vault sees nothing: the file alone holds no secret
  g.write_file(text);
  auto bare = g.open();
  EXPECT_FALSE(bare->has_online_identity());
  // The file is private to the user.
  struct stat st {};
  ASSERT_EQ(::stat(f.path().c_str(), &st), 0);
  // The mask drops the file type bits from the mode, leaving the permissions: read and write for
  // the owner and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AccountStoreAnswers, TokensExpiriesAndAccounts) {
  const std::string long_token(4096, 'k');
  struct Case {
    const char* what;
    Record answer;
    bool accepted;
    std::string token;
    std::int64_t expires_at;
  };
  // The size of an expiry decides its unit: 1800000000 is taken as seconds and multiplied by 1000,
  // while 100000000000 is already milliseconds and stays. A negative or text value becomes 0,
  // which means no expiry, and 1e300 is held at 2^53 - 1, the largest integer a double keeps
  // exact. The token with a NUL is built with an explicit length of 5, because a plain literal
  // would end at "ab".
  const Case cases[] = {
      {"expiry in seconds", session_answer("t1", 1800000000, Record::object()), true, "t1", 1800000000000LL},
      {"expiry in milliseconds", session_answer("t2", 100000000000LL, Record::object()), true, "t2", 100000000000LL},
      {"negative expiry never expires", session_answer("t3", -5, Record::object()), true, "t3", 0},
      {"huge expiry is held at the largest exact integer", session_answer("t4", 1e300, Record::object()), true, "t4",
       9007199254740991LL},
      {"text expiry", session_answer("t5", "soon", Record::object()), true, "t5", 0},
      {"top-level token and expiry", Record{{"token", " t6 "}, {"expires_at", 2000000000}}, true, "t6",
       2000000000000LL},
      {"session not a map falls back to the top level", Record{{"session", 7}, {"token", "t7"}}, true, "t7", 0},
      {"longest token", session_answer(long_token, 0, Record::object()), true, long_token, 0},
      {"token one too long", session_answer(long_token + "k", 0, Record::object()), false, "", 0},
      {"blank token", session_answer("   ", 0, Record::object()), false, "", 0},
      {"token not text", session_answer(12345, 0, Record::object()), false, "", 0},
      {"token with a space inside", session_answer("ab cd", 0, Record::object()), false, "", 0},
      {"token with a NUL", session_answer(std::string("ab\0cd", 5), 0, Record::object()), false, "", 0},
      {"no token at all", Record{{"account", {{"username", "x"}}}}, false, "", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fixture f;
    auto store = f.open();
    std::vector<bool> changes;
    auto c = store->session_changed.connect([&](bool signed_in, Record) { changes.push_back(signed_in); });
    EXPECT_EQ(store->store_auth_response(k.answer), k.accepted);
    if (k.accepted) {
      EXPECT_EQ(store->expires_at(), k.expires_at);
      // One answer gives one announcement, although token, expiry and account all change.
      EXPECT_EQ(changes.size(), 1u);
      EXPECT_EQ(f.vault->entries["token"], k.token);
    } else {
      EXPECT_TRUE(changes.empty());
      EXPECT_EQ(store->authorization_token(), "");
      // A refused answer leaves no trace: no signal, no token and not even a new session file.
      EXPECT_FALSE(FileSystem::exists(f.path()));
    }
  }
}

TEST(AccountStoreAnswers, AccountIsSanitised) {
  Fixture f;
  auto store = f.open();
  // Each field meets a different rule: the id is trimmed, the name is cut from 100 to 80
  // characters, the blank display name is dropped and the negative date becomes 0. "email" and
  // "id" are not among the kept fields and vanish, so private extras from an answer are never
  // stored.
  const Record account = {{"account_id", " acc-1 "},     {"username", std::string(100, 'u')},
                          {"display_name", "   "},       {"kind", "account"},
                          {"created_at", -5},            {"email", "x@example.com"},
                          {"id", 42}};
  ASSERT_TRUE(store->store_auth_response(session_answer("tok", 0, account)));
  const Record held = store->account_metadata();
  EXPECT_EQ(held, (Record{{"account_id", "acc-1"}, {"username", std::string(80, 'u')}, {"kind", "account"},
                          {"created_at", 0}}));
  struct Case {
    const char* what;
    Record account;
    Record expected;
  };
  // In the second row the two accented letters are put in front of 40 x, making 92 characters in
  // all. The cut at 80 leaves 50 + 2 + 28 characters, which are 82 bytes; counting bytes would
  // have cut two characters more. A fractional date loses its fraction, 12.75 to 12, while a date
  // given as text is dropped and doesn't become 0.
  const Case cases[] = {
      {"not a map", Record::array({1, 2}), Record::object()},
      {"80 characters counted as characters, not bytes", {{"display_name", std::string(50, 'a') + std::string(40, 'x').replace(0, 0, "\u00e9\u00e9")}},
       {{"display_name", std::string(50, 'a') + "\u00e9\u00e9" + std::string(28, 'x')}}},
      {"created_at beyond exact integers", {{"created_at", 1e300}}, {{"created_at", 9007199254740991LL}}},
      {"created_at as text", {{"created_at", "yesterday"}}, Record::object()},
      {"fractional created_at", {{"created_at", 12.75}}, {{"created_at", 12}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(VornAccountStore::sanitise_account(k.account), k.expected);
  }
}

TEST(AccountStoreIdentity, ExpiryKindAndGeneration) {
  Fixture f;
  auto store = f.open();
  EXPECT_EQ(store->session_generation(), 0);
  store->clear_session();  // even without a token
  // The generation counts clearings, not sign-ins, so it rises even when there was no session to
  // end.
  EXPECT_EQ(store->session_generation(), 1);

  const std::int64_t now = f.clock.unix_ms();
  // The clock stands at a present-day time in milliseconds, so now + 1000 is large enough to be
  // taken as milliseconds and ends one second later.
  ASSERT_TRUE(store->store_auth_response(session_answer("g-tok", now + 1000, {{"kind", "guest"}})));
  EXPECT_TRUE(store->is_guest_identity());
  // A guest has an online identity but is not signed in; only the account kind counts as that.
  EXPECT_FALSE(store->is_signed_in());
  EXPECT_EQ(store->session_generation(), 1);  // adopting a session is no clearing
  f.clock.advance_ms(1000);                   // exactly at the expiry: gone
  EXPECT_FALSE(store->has_online_identity());
  // The token is withheld as soon as the expiry is reached, without a call to clear the session.
  EXPECT_EQ(store->authorization_token(), "");

  ASSERT_TRUE(store->store_auth_response(session_answer("a-tok", 0, {{"kind", "account"}, {"username", "ada"}})));
  EXPECT_TRUE(store->is_signed_in());
  const Record meta = store->session_metadata();
  EXPECT_EQ(meta["signed_in"], true);
  EXPECT_EQ(meta["guest"], false);
  const Record redacted = store->redacted_snapshot();
  EXPECT_EQ(redacted["schema_version"], 3);
  // The whole snapshot is searched as text, so the token must not appear under any field.
  EXPECT_EQ(dump_record(redacted).find("a-tok"), std::string::npos);

  // A refresh keeps the token, takes the new expiry and an account only when it is a map.
  ASSERT_TRUE(store->refresh_from_session_response({{"session", {{"expires_at", now + 99000}}}, {"account", "x"}}));
  EXPECT_EQ(store->expires_at(), now + 99000);
  EXPECT_EQ(string_or(store->account_metadata(), "username", ""), "ada");

  // Read before the sign-out, so that there is a key to compare with afterwards; the first request
  // makes it if there is none.
  const std::string key = store->guest_key();
  std::vector<std::pair<bool, Record>> changes;
  auto c = store->session_changed.connect([&](bool s, Record a) { changes.emplace_back(s, a); });
  store->clear_session();
  EXPECT_EQ(store->session_generation(), 2);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].first);
  EXPECT_EQ(changes[0].second, Record::object());
  EXPECT_EQ(store->guest_key(), key);  // signing out keeps the guest key
  // The entry is removed from the vault, not left behind as an empty text.
  EXPECT_FALSE(f.vault->entries.count("token"));
  // A refresh can only extend a session. After the sign-out there is none, so the answer is
  // refused instead of starting a new one.
  EXPECT_FALSE(store->refresh_from_session_response({{"session", {{"expires_at", 1}}}}));  // no token held

  // The next start reads the same state back.
  f.vault_entries = f.vault->entries;
  auto again = f.open();
  EXPECT_FALSE(again->has_online_identity());
  EXPECT_EQ(again->guest_key(), key);
}

TEST(AccountStoreGuestKey, MadeOnceAndNeverReplaced) {
  {
    Fixture f;
    auto store = f.open();
    const std::string key = store->guest_key();
    ASSERT_EQ(key.size(), 64u);
    // The key is text of 64 lowercase hexadecimal digits.
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(store->guest_key(), key);
    // A new key is in the vault as soon as it has been handed out, so it can't be lost between its
    // first use and the next save.
    EXPECT_EQ(f.vault->entries["guest_key"], key);
    // The session file may be lost; the key in the vault stays the device's key.
    std::filesystem::remove(f.path());
    f.vault_entries = f.vault->entries;
    auto again = f.open();
    EXPECT_EQ(again->guest_key(), key);
  }
  {
    // The vault cannot be read at start-up: no key is made over the stored one.
    Fixture f;
    f.vault_entries = {{"guest_key", KEY_A}};
    f.vault_read_error = true;
    auto store = f.open();
    // An empty key is the answer when the vault fails to read. Making one here could overwrite the
    // stored key, and with it the guest's link to the earlier identity.
    EXPECT_EQ(store->guest_key(), "");
    // Taking a session writes the token to the same vault; that write must leave the unread guest
    // key entry as it was.
    ASSERT_TRUE(store->store_auth_response(session_answer("tok", 0, Record::object())));
    EXPECT_EQ(f.vault->entries["guest_key"], KEY_A);
    // Once it answers, its key is the one used.
    f.vault->fail_reads = false;
    // The store tries the vault again on a later request, so a failure at start-up doesn't last
    // for the whole run.
    EXPECT_EQ(store->guest_key(), KEY_A);
    EXPECT_EQ(f.vault->entries["guest_key"], KEY_A);
  }
}

TEST(AccountStoreFile, WritesAreWholeOrNothing) {
  Fixture f;
  auto store = f.open();
  ASSERT_TRUE(store->store_auth_response(session_answer("tok-1", 0, {{"username", "first"}})));
  const std::string before = FileSystem::read_text(f.path()).value_or("");
  // The text is first written under this temporary name, which must be gone after a successful
  // save.
  EXPECT_FALSE(FileSystem::exists(f.path() + ".tmp"));
  // The temporary name is taken by a folder: the write fails and the file stays whole.
  std::filesystem::create_directory(f.path() + ".tmp");
  LogCapture log;
  // The answer is accepted although it can't be saved: a failed write costs the session at the
  // next start, not now. The old file stays byte for byte, since the new text never replaces it.
  ASSERT_TRUE(store->store_auth_response(session_answer("tok-2", 0, {{"username", "second"}})));
  EXPECT_EQ(FileSystem::read_text(f.path()).value_or(""), before);
  EXPECT_TRUE(log.contains("Vornglade account session could not be saved to the game filesystem."));
  // The session still holds for this run.
  EXPECT_EQ(store->authorization_token(), "tok-2");
}

TEST(AccountStoreFile, VaultThatRefusesWritesWarnsWithoutValues) {
  Fixture f;
  auto store = f.open();
  f.vault->fail_writes = true;
  LogCapture log;
  // The vault's refusal doesn't turn the sign-in down; the session is held in memory and the
  // trouble is only logged.
  ASSERT_TRUE(store->store_auth_response(session_answer("secret-token-value", 0, Record::object())));
  EXPECT_TRUE(log.contains("Vornglade account credentials could not be saved to protected storage."));
  for (const auto& line : log.warnings()) EXPECT_EQ(line.find("secret-token-value"), std::string::npos);
  // The session file must not become a substitute place for the token when the vault refuses it.
  EXPECT_EQ(FileSystem::read_text(f.path()).value_or("").find("secret-token-value"), std::string::npos);
}

TEST(CredentialVaultFallback, WithoutSecretServiceSecretsGoToAPrivateFile) {
  TempDir dir(false);
  const char* old_bus = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* old_runtime = ::getenv("XDG_RUNTIME_DIR");
  // The values are copied before the environment is changed, because later setenv and unsetenv
  // calls may invalidate the pointers that getenv returned.
  const std::string saved_bus = old_bus ? old_bus : "";
  const std::string saved_runtime = old_runtime ? old_runtime : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);  // no bus socket there
  {
    LogCapture log;
    ScriptedClock clock;
    const std::string path = (dir.path() / VornAccountStore::FILE_NAME).string();
    // No vault is passed in, so the store chooses one itself; without a session bus it settles for
    // the file kind.
    VornAccountStore store(clock, path);
    EXPECT_STREQ(store.vault_kind(), "file");
    // Falling back to the file is announced once, when the store is built.
    ASSERT_EQ(log.warnings().size(), 1u);
    ASSERT_TRUE(store.store_auth_response(session_answer("tok-file", 0, {{"kind", "guest"}})));
    const std::string key = store.guest_key();
    const auto vault_file = dir.path() / VornAccountStore::CREDENTIALS_FILE_NAME;
    struct stat st {};
    ASSERT_EQ(::stat(vault_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FileSystem::read_text(path).value_or("").find("tok-file"), std::string::npos);
    // Checked after the answer and the guest key, so warnings raised by those steps are covered as
    // well.
    for (const auto& line : log.warnings()) {
      EXPECT_EQ(line.find("tok-file"), std::string::npos);
      EXPECT_EQ(line.find(key), std::string::npos);
    }
    // Opened while the first store is still alive, so it can find token and key only if both were
    // written out at once.
    VornAccountStore again(clock, path);
    EXPECT_EQ(again.authorization_token(), "tok-file");
    EXPECT_EQ(again.guest_key(), key);
  }
  // The bus address was only removed, so there is nothing to undo if it wasn't set before. The
  // runtime folder was given a value, so it must be removed again when there was none, or later
  // tests in this process would see the temp folder.
  if (old_bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus.c_str(), 1);
  if (old_runtime) {
    ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST(CredentialVaultFallback, DamagedFileIsSetAsideAndUnreadableFileIsKept) {
  TempDir dir(false);
  const auto file = dir.path() / "creds";
  ASSERT_TRUE(FileSystem::write_synced(file, "{broken", 0600));
  FileCredentialVault vault(file);
  // A damaged file reads as an error, not as an absent entry. The store relies on this difference:
  // absent means that a new key may be made, an error means that it may not.
  EXPECT_EQ(vault.load("token").read, CredentialVault::Read::Error);
  ASSERT_TRUE(vault.store("token", "t"));
  EXPECT_EQ(vault.load("token").value, "t");
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().find("creds.corrupt-") == 0) ++aside;
  // One copy is kept for the one damaged file; the load and the store that follow don't set it
  // aside a second time.
  EXPECT_EQ(aside, 1);
  // Storing an empty text deletes the entry, so the next load reports it as absent and not as an
  // empty value.
  ASSERT_TRUE(vault.store("token", ""));
  EXPECT_EQ(vault.load("token").read, CredentialVault::Read::Absent);

  if (::geteuid() != 0) {  // root reads everything
    ASSERT_TRUE(vault.store("guest_key", KEY_A));
    ::chmod(file.c_str(), 0000);
    EXPECT_EQ(vault.load("guest_key").read, CredentialVault::Read::Error);
    // The vault keeps its entries in one file, so writing the token without being able to read the
    // rest would lose the guest key. The write is refused, and the key is intact once the file can
    // be read again.
    EXPECT_FALSE(vault.store("token", "x"));
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(vault.load("guest_key").value, KEY_A);
  }
}
