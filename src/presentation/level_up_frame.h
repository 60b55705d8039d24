#pragma once
// The level-up overlay: a dimmed backdrop, the "LEVEL UP" ribbon, the title,
// the fixed invitation line, the online round's wait line and the box the
// offer cards go into (a row, or a column in the portrait layout). Also the
// offer card itself and the words printed on it.
#include <memory>
#include <string>

#include "platform/core/record.h"
#include "platform/ui/button.h"

namespace vg {

class AbilityHero;
class BoxContainer;
class Control;
class Label;

// What one offer card says, worked out from the offer and the hero who would take it.
struct UpgradeCardText {
  std::string id;
  std::string band;      // the tier's name, upper-cased
  std::string icon_id;   // the icon library id
  std::string name;
  std::string status;    // "CATEGORY • ACCESS • STATE[ • RANK n/m]"
  std::string sentence;  // the effect at the hero's next rank
  Color accent;          // the tier's colour
  bool fusion = false;
};

// A pressable card that lays its content out inside its own box and carries its offer.
class UpgradeOfferCard final : public Button {
 public:
  Record offer = Record::object();
  Vec2 content_minimum_size() const override;
  void layout_children() override;
};

class LevelUpFrame {
 public:
  static constexpr const char* INVITATION = "Choose your next bloom. The garden can wait.";
  static constexpr float CARD_GAP = 18.0f;
  static constexpr float BACKDROP_OPACITY = 0.6f;

  // The widgets the level-up logic writes.
  Control* panel = nullptr;
  Label* title = nullptr;
  Label* wait_label = nullptr;
  BoxContainer* choice_box = nullptr;

  // Builds the frame into `layer` (which is hidden by its owner).
  static LevelUpFrame build(Control& layer, bool portrait);

  // The card's words: band, icon, name, status line and effect sentence.
  static UpgradeCardText card_text(const Record& offer, const AbilityHero* hero);
  // One card named "Offer_<id>"; at least 620 x 242 in portrait, 348 x 372 otherwise.
  static std::unique_ptr<UpgradeOfferCard> make_upgrade_card(const Record& offer, const AbilityHero* hero,
                                                             bool portrait);
};

}  // namespace vg
