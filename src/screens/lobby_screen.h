#pragma once
// The co-op lobby screen: a party card (display name, the hero and chapter
// the player brings, a status line, "Create a party") beside a browser that
// lists the open public parties and, once the player has created or joined
// one, that party's members by seat. The screen sends nothing itself: it asks
// the online client, and learns everything from the lobby list, the joined
// lobby and the status line that the game hands it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"
#include "screens/lobby_rows.h"

namespace vg {

class Button;
class ImageRect;
class Label;
class OnlineClient;
class ScrollArea;
class TextEntry;
class VBox;

class VornLobbyScreen : public Control {
 public:
  static constexpr std::size_t NAME_LIMIT = 20;
  static constexpr float ROW_HEIGHT_LANDSCAPE = 76;
  static constexpr float ROW_HEIGHT_PORTRAIT = 104;
  static constexpr float MEMBER_ROW_HEIGHT = 78;
  static constexpr Color MINT = Color::from_rgba8(0x8f, 0xe1, 0xcf);
  static constexpr Color PINK = Color::from_rgba8(0xff, 0x91, 0xa5);
  static constexpr Color GOLD = Color::from_rgba8(0xff, 0xce, 0x63);
  static constexpr Color MUTED = Color::from_rgba8(0x9d, 0xb2, 0xc2);
  static constexpr Color CREAM = Color::from_rgba8(0xff, 0xf8, 0xe7);
  static constexpr const char* HOSTING_GROUP = "menu_hosting_chapter";
  static constexpr const char* EMPTY_LIST_TEXT = "No open expedition yet. Create a party and invite your friends.";

  using Chapter = LobbyRows::Chapter;

  struct Deps {
    OnlineClient* online = nullptr;
    bool portrait = false;
    // The layer whose visibility is the screen's (the screen itself when none).
    Control* layer = nullptr;
    std::string short_device_id;
    std::vector<Chapter> chapters;
    std::function<int()> selected_hero_kind;
    std::function<int()> selected_chapter;
    std::function<std::string(int)> hero_name;
    std::function<std::string(int)> hero_class_label;
  };

  explicit VornLobbyScreen(Deps deps);
  ~VornLobbyScreen() override;

  // ---- the three notifications ----
  void _on_lobby_list_received(const Record& rows);
  void _on_online_lobby_changed(const Record& lobby, const Record& players);
  void _on_online_status_changed(const std::string& message, bool is_error);

  // ---- actions ----
  void _create_online_lobby();
  void _join_online_lobby(const std::string& lobby_id);
  void _refresh_lobbies();

  // Opening (the screen's part; the game decides whether it may open):
  // the account's name replaces the default, "FINDING PUBLIC LOBBIES…",
  // and a fresh list is asked for. Focus goes to "Create a party".
  void open();
  void close();
  bool shown() const;
  // The hero summary and the hosting chapter, from the current selection.
  void refresh_summary();

  // An open-party row's text, as it is shown (for a row record).
  static std::string row_text(const Record& row, const std::vector<Chapter>& chapters, bool portrait);

  // Widgets, as the game keeps them.
  TextEntry* online_name_edit = nullptr;
  Label* online_status_label = nullptr;
  VBox* online_lobby_list = nullptr;
  Label* online_browser_title = nullptr;
  Label* online_browser_note = nullptr;  // landscape only
  ScrollArea* online_party_scroll = nullptr;
  Button* create_button = nullptr;
  Button* refresh_button = nullptr;
  ImageRect* online_hero_portrait = nullptr;
  Label* online_hero_name_label = nullptr;
  Label* hosting_chapter_label = nullptr;

  void process(double delta) override;

 private:
  void build_content();
  Control* build_party_card(Control& parent);
  Control* build_browser(Control& parent);
  void _prepare_party_scroll(ScrollArea& scroll);
  void clear_list();
  std::unique_ptr<Label> make_text(const std::string& text, int size, Color color, const std::string& name) const;

  Deps deps_;
  ConnectionSet row_links_;
  ConnectionSet links_;
  std::vector<std::unique_ptr<Node>> retired_;
};

}  // namespace vg
