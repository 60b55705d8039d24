// Accounts against the real service: the whole life of one player's identity,
// the refusals of each request, and the log, which must never hold a secret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/service_process.h"
#include "service/service_http.h"

namespace vg::test {
namespace {

// Starts from an explicit empty object, so an empty list still gives {} and not null. A key given
// twice keeps its last value, because each pair is assigned in turn.
Record object(std::initializer_list<std::pair<const char*, Record>> fields) {
  Record r = Record::object();
  for (const auto& [k, v] : fields) r[k] = v;
  return r;
}

// The mixed-case default device matters: the promotion test sends "Device-A" and expects the
// profile to come back with "device-a".
Record guest(const std::string& key, const std::string& device = "Device-A") {
  return object({{"device_id", device}, {"guest_key", key}, {"name", "Wanderer-a1"}});
}

Record credentials(const std::string& user, const std::string& password, const std::string& device = "Device-A") {
  return object({{"device_id", device}, {"username", user}, {"password", password}});
}

// Gives an empty string when the body is not JSON or has no session or token, so it can be called
// on a failed answer. Check the status first if the token is to be used.
std::string token_of(const HttpAnswer& a) {
  return a.json ? string_or(find_field(*a.json, "session") ? (*a.json)["session"] : Record::object(), "token", "")
                : std::string();
}

// Two failed answers both give an empty id and would compare equal, so the tests assert status 200
// before they compare ids.
std::string account_id_of(const HttpAnswer& a) {
  if (!a.json || !get_object(*a.json, "account")) return {};
  return string_or((*a.json)["account"], "account_id", "");
}

// Every answer is a JSON object; a failure carries an "error" text.
void expect_convention(const HttpAnswer& a) {
  // ASSERT leaves only this helper, not the test that called it. It keeps the checks below from
  // running on an answer that has no JSON object.
  ASSERT_TRUE(a.json && a.json->is_object()) << a.status << " " << a.body;
  EXPECT_EQ(a.content_type, "application/json");
  if (a.status < 200 || a.status > 299) {
    EXPECT_FALSE(a.error().empty()) << a.body;
  }
}

// GoogleTest builds a new fixture object for each test, so every test talks to a ServiceProcess of
// its own. A fatal failure in SetUp skips the test body, and the log text then shows why the
// service did not start.
class AccountLife : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.running()) << service.log_text(); }
  int port() const { return service.port(); }
  ServiceProcess service;
};

// One player from guest to account, through sign-outs, sign-ins and a password
// change. Each step leans on the one before, so it is one story.
TEST_F(AccountLife, GuestBecomesAnAccountSignsOutInAndChangesPassword) {
  // 64 characters is the length the service wants; the refusals test below shows that 63 are
  // turned down.
  const std::string key(64, 'c');
  const std::string password = "correct horse 1";
  const std::string new_password = "battery staple 2";

  const HttpAnswer g = http_post(port(), "/guest/session", guest(key));
  ASSERT_EQ(g.status, 200) << g.body;
  const std::string guest_token = token_of(g);
  const std::string id = account_id_of(g);

  // Promotion keeps the account id and the profile; the guest token is spent.
  Record promote = credentials("Rowan_7", password);
  // An empty list is valid here and the answer must still carry a gear_sales list. The refusals
  // test covers a value that is not a list.
  promote["pending_gear_sales"] = Record::array();
  const HttpAnswer p = http_post(port(), "/account/promote", promote, guest_token);
  ASSERT_EQ(p.status, 200) << p.body;
  expect_convention(p);
  EXPECT_EQ(account_id_of(p), id);
  EXPECT_EQ(string_or((*p.json)["account"], "kind", ""), "account");
  EXPECT_EQ(string_or((*p.json)["account"], "username", ""), "Rowan_7");
  EXPECT_TRUE(get_array(*p.json, "gear_sales"));
  EXPECT_EQ(string_or((*p.json)["profile"], "device_id", ""), "device-a");
  const std::string token1 = token_of(p);
  EXPECT_EQ(http_post(port(), "/account/heartbeat", Record::object(), guest_token).status, 401);
  // Uses the new token, so the 409 comes from the account already being promoted and not from a
  // spent session.
  EXPECT_EQ(http_post(port(), "/account/promote", promote, token1).status, 409);

  // The guest key no longer opens the account: it makes a new guest.
  const HttpAnswer g2 = http_post(port(), "/guest/session", guest(key));
  ASSERT_EQ(g2.status, 200);
  // The key is free again after promotion: the same request that opened the first identity now has
  // to give a different account id.
  EXPECT_NE(account_id_of(g2), id);

  // A second device signs in; usernames compare without case.
  const HttpAnswer wrong = http_post(port(), "/account/login", credentials("rowan_7", "not the password"));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.error(), "Wrong username or password.");
  const HttpAnswer unknown = http_post(port(), "/account/login", credentials("nobody_here", password));
  EXPECT_EQ(unknown.status, 401);
  // An unknown name and a wrong password must read the same, or the answer would tell a stranger
  // which usernames exist.
  EXPECT_EQ(unknown.error(), wrong.error());
  const HttpAnswer second = http_post(port(), "/account/login", credentials("ROWAN_7", password, "Device-B"));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(account_id_of(second), id);
  const std::string token2 = token_of(second);
  // Signing in on a second device adds a session and does not replace the first. The steps below
  // need both tokens alive at once.
  EXPECT_NE(token2, token1);

  // Password change: a wrong current password is 403 and changes nothing.
  const HttpAnswer refused = http_post(
      port(), "/account/password", object({{"current_password", "wrong wrong"}, {"new_password", new_password}}), token1);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.error(), "The current password is not correct.");
  // The heartbeat comes from the other device: a refused change must not sign anyone out.
  EXPECT_EQ(http_post(port(), "/account/heartbeat", Record::object(), token2).status, 200);

  const HttpAnswer changed = http_post(
      port(), "/account/password", object({{"current_password", password}, {"new_password", new_password}}), token1);
  ASSERT_EQ(changed.status, 200) << changed.body;
  expect_convention(changed);
  // The changing device stays signed in; the other one is signed out.
  EXPECT_EQ(http_post(port(), "/account/heartbeat", Record::object(), token1).status, 200);
  EXPECT_EQ(http_post(port(), "/account/heartbeat", Record::object(), token2).status, 401);
  // The old password has to fail as soon as the change is answered. This failed sign-in leaves
  // token1 alone, which the sign-out below still uses.
  EXPECT_EQ(http_post(port(), "/account/login", credentials("rowan_7", password)).status, 401);

  // Sign-out spends the token.
  const HttpAnswer out = http_post(port(), "/account/logout", Record::object(), token1);
  EXPECT_EQ(out.status, 200) << out.body;
  expect_convention(out);
  EXPECT_EQ(http_get(port(), "/account/session", token1).status, 401);

  const HttpAnswer back = http_post(port(), "/account/login", credentials("rowan_7", new_password));
  ASSERT_EQ(back.status, 200) << back.body;
  // The id is the same one the guest got at the start, after promotion, a password change and a
  // sign-out.
  EXPECT_EQ(account_id_of(back), id);

  // A second registration of the name is refused before any hashing.
  const HttpAnswer taken = http_post(port(), "/account/register", credentials("rOwAn_7", "another password"));
  // Spelled in yet another case, so this also shows that registration compares names without case,
  // as sign-in does.
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.error(), "That username is already taken.");

  // Nothing secret ever reaches the log, though every request is logged.
  const std::string log = service.log_text();
  // Proves that the log is really being written. Without this line an empty log would pass all the
  // searches below.
  EXPECT_NE(log.find("POST /account/heartbeat 200"), std::string::npos) << log;
  for (const std::string& secret :
       {key, guest_token, token1, token2, token_of(back), token_of(g2), password, new_password, std::string("wrong wrong")}) {
    // Searching for an empty string succeeds at position 0, so a token that was never received
    // would be reported as a leak. This stops with the true cause instead.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos) << "a secret is in the log";
  }
}

TEST_F(AccountLife, RegisteredAccountRefreshesItsSessionWithoutANewToken) {
  const HttpAnswer r = http_post(port(), "/account/register", credentials("fresh.one", "a long password"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(string_or((*r.json)["account"], "kind", ""), "account");
  const std::string token = token_of(r);
  // 32 bytes are 256 bits; at 6 bits per character that is 42.67, so 43 characters without
  // padding.
  EXPECT_EQ(token.size(), 43u);  // 32 random bytes
  const std::int64_t first_expiry = int_or((*r.json)["session"], "expires_at", 0);

  const HttpAnswer s = http_get(port(), "/account/session", token);
  ASSERT_EQ(s.status, 200) << s.body;
  expect_convention(s);
  // A refresh does not repeat the token; the client goes on with the one it holds.
  EXPECT_FALSE(find_field((*s.json)["session"], "token"));
  // Greater or equal, because both requests can fall on the same clock reading.
  EXPECT_GE(int_or((*s.json)["session"], "expires_at", 0), first_expiry);
  EXPECT_EQ(account_id_of(s), account_id_of(r));
  ASSERT_TRUE(get_object(*s.json, "profile"));
  EXPECT_TRUE(get_array((*s.json)["profile"], "inventory"));

  const HttpAnswer beat = http_post(port(), "/account/heartbeat", Record::object(), token);
  ASSERT_EQ(beat.status, 200);
  EXPECT_EQ(bool_or(*beat.json, "online", false), true);
  // The fallback 0 lies far below the bound, so a missing last_seen fails too.
  EXPECT_GT(int_or(*beat.json, "last_seen", 0), 1'600'000'000);
}

// Refusals that need no account: each row is one request and its answer.
TEST_F(AccountLife, RequestsThatAreRefusedSayWhy) {
  const std::string key(64, 'd');
  // The strings are owned by the row, so bodies built from temporaries stay valid until the loop
  // sends them.
  struct Row {
    const char* what;
    std::string method, target, body, token;
    int status;
    std::string error;
  };
  Record no_device = guest(key);
  no_device.erase("device_id");
  Record short_key = guest(std::string(63, 'a'));
  Record blank_name = guest(key);
  // Three blanks are not an empty string, so a plain check for emptiness would let this name
  // through.
  blank_name["name"] = "   ";
  Record blank_device = guest(key, "has space");
  // Has the length of a real token, so the refusal is about the token being unknown and not about
  // its shape.
  const std::string bogus(43, 'A');
  // All rows run in order against one service, and none may create an account. Some also fix the
  // order of checks: "{}" to /account/password lacks both passwords yet gets 401, so the session
  // is checked before the body. The switched-off fault control answers just like an unknown path.
  const std::vector<Row> rows = {
      {"unknown path", "GET", "/no/such/thing", "", "", 404, "This online feature is not available on this service."},
      {"wrong method", "GET", "/guest/session", "", "", 405, "This request method is not allowed here."},
      {"not JSON", "POST", "/guest/session", "{device_id:", "", 400, "The request could not be read."},
      {"JSON list", "POST", "/guest/session", "[1,2]", "", 400, "The request body must be a JSON object."},
      {"no device id", "POST", "/guest/session", dump_record(no_device), "", 400, "The device id is missing or invalid."},
      {"device id with a blank", "POST", "/guest/session", dump_record(blank_device), "", 400,
       "The device id is missing or invalid."},
      {"short guest key", "POST", "/guest/session", dump_record(short_key), "", 400, "The guest key is missing or invalid."},
      {"blank name", "POST", "/guest/session", dump_record(blank_name), "", 400, "The player name is missing or invalid."},
      {"heartbeat without token", "POST", "/account/heartbeat", "{}", "", 401,
       "Your session has expired. Please sign in again."},
      {"heartbeat with unknown token", "POST", "/account/heartbeat", "{}", bogus, 401,
       "Your session has expired. Please sign in again."},
      {"refresh without token", "GET", "/account/session", "", "", 401, "Your session has expired. Please sign in again."},
      {"password without token", "POST", "/account/password", "{}", "", 401,
       "Your session has expired. Please sign in again."},
      {"logout with unknown token", "POST", "/account/logout", "{}", bogus, 401,
       "Your session has expired. Please sign in again."},
      {"promote without token", "POST", "/account/promote", dump_record(credentials("someone", "a long password")), "", 401,
       "Your session has expired. Please sign in again."},
      {"short username", "POST", "/account/register", dump_record(credentials("ab", "a long password")), "", 400,
       "Usernames have 3 to 24 letters, digits, dots, dashes or underscores."},
      {"username with a slash", "POST", "/account/register", dump_record(credentials("a/b/c", "a long password")), "", 400,
       "Usernames have 3 to 24 letters, digits, dots, dashes or underscores."},
      {"short password", "POST", "/account/register", dump_record(credentials("someone", "short")), "", 400,
       "Passwords need 8 to 128 characters."},
      {"gear sales not a list", "POST", "/account/register",
       [] {
         // Built in place by a lambda called at once, since only this one field differs from a
         // valid registration.
         Record b = credentials("someone", "a long password");
         b["pending_gear_sales"] = "x";
         return dump_record(b);
       }(),
       "", 400, "The pending gear sales are invalid."},
      {"login without device", "POST", "/account/login", R"({"username":"someone","password":"a long password"})", "", 400,
       "The device id is missing or invalid."},
      {"fault control off", "POST", "/test/faults", "{}", "", 404,
       "This online feature is not available on this service."},
  };
  for (const Row& row : rows) {
    // Names the row in every failure below, also in those raised inside expect_convention.
    SCOPED_TRACE(row.what);
    HttpCall call;
    call.method = row.method;
    call.target = row.target;
    call.body = row.body;
    call.token = row.token;
    // Uses http_call and not http_post because some bodies are deliberately broken JSON and have
    // to go out as raw text.
    const HttpAnswer a = http_call(port(), call);
    EXPECT_EQ(a.status, row.status) << a.body;
    expect_convention(a);
    EXPECT_EQ(a.error(), row.error);
  }
}

// A bearer token is the only key: a device id in the body opens nothing.
TEST_F(AccountLife, DeviceIdNeverAuthorises) {
  const HttpAnswer g = http_post(port(), "/guest/session", guest(std::string(64, 'e'), "shared-device"));
  ASSERT_EQ(g.status, 200);
  Record body = object({{"device_id", "shared-device"}});
  EXPECT_EQ(http_post(port(), "/account/heartbeat", body).status, 401);
  HttpCall call;
  call.method = "POST";
  call.target = "/account/heartbeat";
  call.body = "{}";
  // Assigning headers replaces the whole list, so each attempt carries exactly one Authorization
  // header.
  call.headers = {{"Authorization", "Bearer shared-device"}};
  EXPECT_EQ(http_call(port(), call).status, 401);
  // The token is genuine but the scheme is not Bearer, which must be refused as well.
  call.headers = {{"Authorization", "Basic " + token_of(g)}};
  EXPECT_EQ(http_call(port(), call).status, 401);
  // The counter-check: the same request passes once scheme and token are right, so the refusals
  // above came from the credentials and not from the request.
  call.headers = {{"Authorization", "Bearer " + token_of(g)}};
  EXPECT_EQ(http_call(port(), call).status, 200);
}

}  // namespace
}  // namespace vg::test
