// The account section of Settings, headless: its guards and messages, the
// two-press creation, the guest warning and its archive, the busy state, the
// password form and the help dialog's back-press rule. What it sends to a
// live service is covered end to end (social_e2e_test.cpp).
#include <gtest/gtest.h>

#include "screens/social_game.h"

namespace vg {
namespace {

// Compared as whole strings with what the panel shows, so the en dash, written as an escape, has
// to match too.
constexpr const char* BAD_NAME = "Username must be 3\u201320 characters and begin with a letter.";
constexpr const char* OFFLINE = "The live service is unavailable. Guest progress is still safe locally.";

TEST(AccountPanel, TheAccountEntryOpensThePanelOnTheUsername) {
  SocialGame g;
  g.open_account();
  SettingsScreen& s = *g.screens->settings_flow->screen;
  ASSERT_TRUE(s.visible());
  EXPECT_FALSE(s.account_toggle->is_disabled());
  EXPECT_EQ(s.account_toggle->text(), SettingsScreen::ACCOUNT_OPEN);
  EXPECT_EQ(g.focus(), "AccountUsername");
  // The entries enforce the upper limits themselves; the lower ones are checked on pressing a
  // button.
  EXPECT_EQ(g.panel().username_edit->max_length(), 20u);
  EXPECT_EQ(g.panel().password_edit->max_length(), 128u);
  EXPECT_TRUE(g.panel().password_edit->secret());
  EXPECT_EQ(g.panel().password_edit->display_text(), "");
  g.type(g.panel().password_edit, "abc");
  // One bullet for each character typed.
  EXPECT_EQ(g.panel().password_edit->display_text(), "\u2022\u2022\u2022");
  EXPECT_FALSE(g.panel().confirmation_edit->visible());
  EXPECT_FALSE(g.panel().login_warning->visible());
}

// Each row: the fields, which button, the message; nothing is ever sent.
TEST(AccountPanel, GuardsStopBeforeAnythingIsSent) {
  // One attempt on a fresh panel. usable says whether the online client counts as reachable at the
  // deciding press.
  struct Case {
    const char* what;
    std::string user, password, confirmation;
    bool create;  // else sign in
    bool usable;
    std::string message;
  };
  // Most rows are valid apart from one field, so the message points to a single check. The dash
  // row has matching passwords of legal length, for instance. "x" passes for signing in, where a
  // password must merely not be empty; the length of 10 applies to creating. The padded name in
  // the last row gets past the name check, so spaces around it are trimmed.
  const std::vector<Case> cases = {
      {"two characters", "ab", "secret", "", false, true, BAD_NAME},
      {"a digit first", "1abc", "secret", "", false, true, BAD_NAME},
      {"an underscore first", "_abc", "secret", "", true, true, BAD_NAME},
      {"a dash", "ab-cd", "secret-password", "secret-password", true, true, BAD_NAME},
      {"an empty password to sign in", "ada_vorn", "", "", false, true, "Enter your password."},
      {"nine characters to create", "ada_vorn", "123456789", "123456789", true, true,
       "Password must be 10\u2013128 characters."},
      {"sign in without the service", "ada_vorn", "x", "", false, false, OFFLINE},
      {"create without the service", "ada_vorn", "0123456789", "0123456789", true, false, OFFLINE},
      {"confirmation differs", "  ada_vorn  ", "0123456789", "0123456780", true, true, "Passwords do not match."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new game for each row; an armed CREATE button left by an earlier row would turn the first
    // press into the second.
    SocialGame g;
    g.open_account();
    VornAccountSettings& p = g.panel();
    g.type(p.username_edit, c.user);
    g.type(p.password_edit, c.password);
    if (c.create) {
      g.click(p.create_button);  // arms
      // Arming checks nothing yet: rows with a bad name get this prompt too, and their real
      // message follows on the second press.
      EXPECT_EQ(g.account_status(), "Confirm the password, then tap CREATE ACCOUNT NOW.");
      EXPECT_EQ(p.create_button->text(), "CREATE ACCOUNT NOW");
      EXPECT_EQ(g.focus(), "AccountConfirmation");
      // Creation can go out under either name, so both are looked for.
      EXPECT_FALSE(g.sent("account_register") || g.sent("account_promote")) << "the first press sends nothing";
      g.type(p.confirmation_edit, c.confirmation);
      g.online->usable = c.usable;
      g.click(p.create_button);
    } else {
      g.online->usable = c.usable;
      g.click(p.sign_in_button);
    }
    // The status line holds one message, that of the check which stopped the attempt.
    EXPECT_EQ(g.account_status(), c.message);
    EXPECT_FALSE(g.sent("account_register") || g.sent("account_promote") || g.sent("account_login"));
    // Entries keep their text after a refused check.
    EXPECT_EQ(p.password_edit->text(), c.password);
  }
}

TEST(AccountPanel, TheUsernameEntryTakesTwentyCharactersAtMost) {
  SocialGame g;
  g.open_account();
  g.type(g.panel().username_edit, "abcdefghijklmnopqrstuvwxyz");
  // The first 20 of the 26 letters stay; the rest are dropped without an error.
  EXPECT_EQ(g.panel().username_edit->text(), "abcdefghijklmnopqrst");
}

TEST(AccountPanel, AGuestWithProgressIsWarnedAndArchivedOnce) {
  SocialGame g;
  ASSERT_TRUE(g.services.profile->transact([](Record& d) {
    // Gold is enough to count as progress worth a warning; the assertion below confirms it before
    // the panel is opened.
    d["gold"] = 40;
    return true;
  }));
  ASSERT_TRUE(g.services.profile->has_meaningful_guest_progress());
  g.open_account();
  VornAccountSettings& p = g.panel();
  g.type(p.username_edit, " ada_vorn ");
  g.type(p.password_edit, "x");
  g.online->usable = true;
  g.key(key::kReturn);  // Enter in the password entry signs in
  ASSERT_TRUE(p.login_warning->visible());
  EXPECT_EQ(g.account_status(), "Confirm that you want to leave the current guest profile.");
  // The warning stands between the press and the login, so nothing may be on its way yet.
  EXPECT_FALSE(g.sent("account_login"));
  for (Control* part : {static_cast<Control*>(p.username_edit), static_cast<Control*>(p.password_edit),
                        static_cast<Control*>(p.sign_in_button), static_cast<Control*>(p.create_button)})
    EXPECT_FALSE(part->visible()) << part->name();

  // Keep guest: everything back, nothing archived.
  g.click(p.keep_guest_button);
  EXPECT_FALSE(p.login_warning->visible());
  EXPECT_TRUE(p.username_edit->visible());
  // Stays hidden because creation was not armed; going back restores the sign-in form, not every
  // entry the panel has.
  EXPECT_FALSE(p.confirmation_edit->visible());
  EXPECT_EQ(g.account_status(), "Login cancelled. Guest progress remains active.");
  EXPECT_TRUE(g.services.profile->data().value("guest_profile_archives", Record::array()).empty());

  // While busy the two warning buttons stay usable, SIGN IN and CREATE do not.
  g.online->usable = false;
  g.settle();
  g.online->usable = true;
  // Works without typing again: cancelling kept both the name and the password, otherwise the
  // panel would ask for a password instead of warning.
  g.click(p.sign_in_button);
  ASSERT_TRUE(p.login_warning->visible());
  // Called directly, which gives a busy panel without a request in progress. It must be undone
  // before the archive button is tried.
  p._update_busy_state(true);
  EXPECT_TRUE(p.sign_in_button->is_disabled());
  EXPECT_TRUE(p.create_button->is_disabled());
  EXPECT_FALSE(p.keep_guest_button->is_disabled());
  EXPECT_FALSE(p.archive_login_button->is_disabled());
  EXPECT_FALSE(p.help_button->is_disabled());
  p._update_busy_state(false);

  g.started.clear();
  g.click(p.archive_login_button);
  const Record archives = g.services.profile->data().value("guest_profile_archives", Record::array());
  // One entry, since the cancelled attempt before it left none behind.
  ASSERT_EQ(archives.size(), 1u);
  // The name was typed as " ada_vorn " and is archived without the spaces.
  EXPECT_EQ(archives[0].value("account_username", ""), "ada_vorn");
  EXPECT_TRUE(g.sent("account_login")) << "the login is on its way";
  EXPECT_EQ(p.password_edit->text(), "") << "the password is handed on once and emptied";
  EXPECT_FALSE(p.login_warning->visible());
}

TEST(AccountPanel, AFreshGuestSignsInWithoutWarningOrArchive) {
  SocialGame g;
  // The counterpart of the test above: without progress there is nothing to keep, so signing in
  // goes straight through.
  ASSERT_FALSE(g.services.profile->has_meaningful_guest_progress());
  g.open_account();
  g.type(g.panel().username_edit, "ada_vorn");
  g.type(g.panel().password_edit, "x");
  g.online->usable = true;
  g.tap(g.panel().sign_in_button);  // by touch
  EXPECT_FALSE(g.panel().login_warning->visible());
  EXPECT_TRUE(g.sent("account_login"));
  EXPECT_TRUE(g.services.profile->data().value("guest_profile_archives", Record::array()).empty());
}

TEST(AccountPanel, AnyAccountResultShowsAndEmptiesPasswords) {
  SocialGame g;
  g.open_account();
  g.type(g.panel().password_edit, "typing-now");
  // The panel did not start this action. A result that arrives while someone is typing still takes
  // over the status line and empties the password.
  g.online->auth_action_completed.emit("refresh", "Your session expired. Sign in again.", false);
  EXPECT_EQ(g.account_status(), "Your session expired. Sign in again.");
  // The last argument of the signal is the success flag: false gives the error colour, true the
  // confirm colour.
  EXPECT_EQ(g.panel().status_label->get_color("font_color"), VornAccountSettings::ERROR_COLOR);
  EXPECT_EQ(g.panel().password_edit->text(), "");
  g.online->auth_action_completed.emit("logout", "Signed out.", true);
  EXPECT_EQ(g.panel().status_label->get_color("font_color"), VornAccountSettings::CONFIRM_COLOR);
}

TEST(AccountPanel, TheSignedInCardAndItsPasswordForm) {
  SocialGame g;
  // Signed in before the panel is opened, so it is built with the account card in place of the
  // sign-in form.
  g.sign_in("ada_vorn");
  g.open_account();
  VornAccountSettings& p = g.panel();
  // A null username entry is the sign of the card view. The pointers of the form have to be
  // checked before use, as they depend on the session.
  ASSERT_EQ(p.username_edit, nullptr);
  EXPECT_EQ(g.screens->settings_flow->screen->find_control("AccountHandle")->name(), "AccountHandle");
  EXPECT_EQ(static_cast<Label*>(p.find_control("AccountHandle"))->text(), "@ada_vorn");
  EXPECT_EQ(static_cast<Label*>(p.find_control("AccountDevice"))->text(), "Device " + g.services.profile->short_device_id());
  ASSERT_NE(p.security_form, nullptr);
  EXPECT_FALSE(p.security_form->visible());
  g.click(p.security_toggle);
  EXPECT_TRUE(p.security_form->visible());
  EXPECT_EQ(p.security_toggle->text(), VornAccountSettings::SECURITY_OPEN);
  EXPECT_EQ(g.focus(), "AccountCurrentPassword");

  struct Case {
    std::string current, next, again, message;
  };
  // Rows follow the order of the checks: current password, length, then equality. The
  // nine-character pair matches, so only its length can fail, and the last pair has ten characters
  // and differs in the final one.
  for (const Case& c : std::vector<Case>{{"", "0123456789", "0123456789", "Enter your current password."},
                                         {"old", "012345678", "012345678", "The new password must be 10\u2013128 characters."},
                                         {"old", "0123456789", "0123456780", "New passwords do not match."}}) {
    p.current_password_edit->set_text(c.current);
    p.new_password_edit->set_text(c.next);
    p.new_password_confirmation_edit->set_text(c.again);
    g.press(p.new_password_confirmation_edit);  // Enter in the last entry
    EXPECT_EQ(g.account_status(), c.message);
    EXPECT_FALSE(g.sent("account_password_change"));
  }
  // The entry holds 128 characters at most.
  p.new_password_edit->set_text(std::string(129, 'x'));
  // The limit holds for text set by code as well as for typed text, so the length check on
  // pressing never sees more than 128.
  EXPECT_EQ(p.new_password_edit->text().size(), 128u);
  // No reachability check of its own: the online client refuses, and the
  // refusal reaches the status line as an error with every entry emptied.
  p.current_password_edit->set_text("old-password");
  p.new_password_edit->set_text("0123456789");
  p.new_password_confirmation_edit->set_text("0123456789");
  // All three entries pass the panel's own checks here, so the attempt goes as far as the online
  // client.
  g.press(p.change_password_button);
  EXPECT_EQ(p.status_label->get_color("font_color"), VornAccountSettings::ERROR_COLOR);
  // The wording belongs to the client, so the test asks just for some message.
  EXPECT_NE(g.account_status(), "");
  EXPECT_EQ(p.new_password_edit->text(), "");
  EXPECT_EQ(p.current_password_edit->text(), "");
  // Collapsing empties what was typed.
  g.type(p.current_password_edit, "half-typed");
  g.click(p.security_toggle);
  EXPECT_FALSE(p.security_form->visible());
  EXPECT_EQ(p.security_toggle->text(), VornAccountSettings::SECURITY_SHUT);
  // Emptied on closing, so a half-typed password is not waiting there when the form is opened
  // again.
  EXPECT_EQ(p.current_password_edit->text(), "");

  // Busy: CHANGE PASSWORD and SIGN OUT wait; the toggle does not.
  p._update_busy_state(true);
  EXPECT_TRUE(p.change_password_button->is_disabled());
  EXPECT_TRUE(p.sign_out_button->is_disabled());
  EXPECT_FALSE(p.security_toggle->is_disabled());

  // Signing out (the session cleared) brings the form back.
  g.online->account_store().clear_session();
  // The panel notices the cleared session on the next frame and rebuilds its contents; p still
  // refers to the same panel afterwards.
  g.frame();
  EXPECT_NE(p.username_edit, nullptr);
}

TEST(AccountPanel, TheHelpDialogAndTheBackPressRule) {
  SocialGame g;
  g.open_account();
  VornAccountSettings& p = g.panel();
  g.click(p.help_button);
  ASSERT_NE(p._help_dialog, nullptr);
  ASSERT_TRUE(p._help_dialog->visible());
  EXPECT_EQ(p._help_dialog->title_label()->text(), "Accounts & progress");
  // Focus moves into the dialog, so keys reach it and not the entries behind.
  EXPECT_EQ(g.focus(), "DialogOk");
  EXPECT_EQ(p._help_dialog->ok_button()->text(), "Got it");
  // Escape closes the dialog by its own cancel; the same press closes nothing else.
  g.key(key::kEscape);
  EXPECT_FALSE(p._help_dialog->visible());
  EXPECT_TRUE(g.screens->settings_flow->screen->visible()) << "Settings stays open";
  // Returns true although the dialog is already hidden. The Escape that closed it may also reach
  // the back handling, which would otherwise go on to close Settings.
  EXPECT_TRUE(p.dismiss_help()) << "the next frame still belongs to the dialog";
  // After two frames that claim has run out, and the next Escape is free to close Settings.
  g.frame();
  g.frame();
  EXPECT_FALSE(p.dismiss_help());
  g.key(key::kEscape);
  EXPECT_FALSE(g.screens->settings_flow->screen->visible());
  // The back action closes an open dialog before anything else.
  g.open_account();
  g.click(p.help_button);
  // With the dialog open the call closes it and returns true, which tells the caller that the back
  // press has been used up.
  EXPECT_TRUE(p.dismiss_help());
  EXPECT_FALSE(p._help_dialog->visible());
}

}  // namespace
}  // namespace vg
