#pragma once
// Turns SDL events into the engine's input events. Only the platform's main
// loop uses this; everything else sees InputEvent and Input.
#include <map>
#include <optional>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/input_event.h"

union SDL_Event;
struct _SDL_GameController;

namespace vg {

class SdlInput {
 public:
  explicit SdlInput(Input& input);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Window geometry: mouse positions come in window points, touches in 0..1.
  // `pixel_to_canvas` maps window pixels to canvas units.
  void set_geometry(Vec2 window_points, Vec2 window_pixels, const Transform2D& pixel_to_canvas);

  // Appends the events for one SDL event: the raw event first, then any action
  // events it causes. Mouse events SDL makes up from touches are dropped.
  void translate(const SDL_Event& event, std::vector<InputEvent>& out);

  // Opens every game controller already connected.
  void open_connected_pads();
  int pad_count() const { return static_cast<int>(pads_.size()); }

  static bool touch_screen_present();
  static std::optional<PadButton> pad_button_from_sdl(int sdl_button);
  static std::optional<PadAxis> pad_axis_from_sdl(int sdl_axis);
  static float axis_value_from_sdl(int raw);
  static uint16_t modifiers_from_sdl(int sdl_mod);

 private:
  Vec2 to_pixels(float x, float y) const;
  void fill_position(InputEvent& e, Vec2 pixels) const;

  Input& input_;
  Vec2 window_points_{1, 1};
  Vec2 window_pixels_{1, 1};
  Transform2D pixel_to_canvas_;
  std::map<int, _SDL_GameController*> pads_;
};

}  // namespace vg
