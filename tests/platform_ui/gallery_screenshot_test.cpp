// Renders a small gallery of every widget with the real canvas, fonts and
// scene renderer into a software renderer and saves it as ui_gallery.png in the build folder.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/texture.h"
#include "platform/render/scene_renderer.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/grid_container.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/label.h"
#include "platform/ui/margin_box.h"
#include "platform/ui/number_field.h"
#include "platform/ui/option_list.h"
#include "platform/ui/panel.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_root.h"

namespace vg {
namespace {

// Reads one pixel straight from the surface's memory. The pitch is in bytes and may include
// padding, so it is divided by 4 to step rows in 32-bit units; this holds only for surfaces with
// four bytes a pixel. x and y must lie inside the surface, as nothing here checks them.
Color px(SDL_Surface* s, int x, int y) {
  Uint8 r, g, b, a;
  const Uint32 v = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
  SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
  return Color::from_rgba8(r, g, b, a);
}

// Compares red, green and blue and leaves alpha out. Every channel has to differ by less than the
// tolerance; the default 0.06 is about 15 steps out of 255.
bool near(Color a, Color b, float tol = 0.06f) {
  return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
}

// Returns the new label so the caller can go on setting it up, as the account fields do with their
// vertical size flags.
Label* caption(Control* parent, const std::string& text, int size = 15, Color c = color_hex(0x8fe1cf)) {
  auto* l = parent->add<Label>(text);
  l->set_font_size(size);
  l->set_color(c);
  return l;
}

// Gold primary buttons, as the menus use them.
void add_primary_look(Theme& t) {
  const Color gold = color_hex(0xffce63);
  const Color ink = color_hex(0x163958);
  // Builds one look of the button from its fill and edge colours. Normal and hover are raised with
  // a shadow, while pressed goes without one and so looks pushed in.
  auto surface = [&](Color fill, Color edge, bool shadow) {
    StyleBox b(fill);
    // The top edge is widened to 3 after the width for every side is set to 2; the other way
    // round, the top would fall back to 2.
    b.set_border_color_all(edge).set_border_width_all(2).set_border_width(kSideTop, 3);
    b.set_corner_radius_all(16).set_content_margin_all(12);
    if (shadow) b.set_shadow(color_hex(0x102a4b, 0.4f), 4, Vec2(0, 4));
    return b;
  };
  t.set_style("PrimaryButton", "normal", surface(gold, color_hex(0xfff0b2), true));
  t.set_style("PrimaryButton", "hover", surface(lighten(gold, 0.12f), color_hex(0xfff8e7), true));
  t.set_style("PrimaryButton", "pressed", surface(darken(gold, 0.08f), color_hex(0x8fe1cf), false));
  // Each of these states needs its own entry, or the caption would take a different colour on the
  // gold fill when hovered, pressed or focused.
  for (const char* c : {"font_color", "font_hover_color", "font_pressed_color", "font_focus_color"}) {
    t.set_color("PrimaryButton", c, ink);
  }
}

TEST(UiGallery, RendersEveryWidgetReadably) {
  // SDL reads this variable while starting its video part, so it has to be set before SDL_Init.
  // The last argument 0 keeps a driver the environment has already chosen.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // The software renderer draws into this surface, so the same memory can later be saved as a
  // picture and probed pixel by pixel. The 32-bit format is what px() counts on.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  {
    // Fonts, canvas, scene and picture live in this inner block because they are built on the
    // renderer: they must be gone before SDL_DestroyRenderer runs below it.
    FontCache fonts(renderer, VG_RESOURCE_DIR);
    ASSERT_TRUE(fonts.ok());
    Canvas canvas(renderer, &fonts);

    SceneTree tree;
    auto* ui = tree.root()->emplace_child<UiRoot>();
    // Text is measured with the same font cache the canvas draws with, so the sizes the layout
    // works out match the glyphs that end up on screen.
    ui->set_text_metrics(&fonts);
    ui->set_viewport_size(Vec2(1280, 720));
    auto theme = Theme::make_default();
    // The gold look is added on top of the default theme, so the other widgets keep their usual
    // styles.
    add_primary_look(*theme);
    ui->set_theme(theme);

    // A small procedural picture for the image widget: a dusk gradient with a sun.
    std::vector<uint8_t> rgba(96 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 96; ++x) {
        // Four bytes a pixel, row after row: x 0 in row 1 starts at byte (1 * 96 + 0) * 4 = 384.
        uint8_t* p = &rgba[static_cast<std::size_t>((y * 96 + x) * 4)];
        // Dividing by 63, the last row's index, makes t run from exactly 0 in the top row to
        // exactly 1 in the bottom one.
        const float t = static_cast<float>(y) / 63.0f;
        const float d = std::hypot(static_cast<float>(x - 62), static_cast<float>(y - 26));
        const bool sun = d < 12;
        // Pixels less than 12 from (62, 26) get the flat sun colour. The others fade from 40, 60,
        // 120 in the top row to 220, 120, 80 in the bottom row.
        p[0] = static_cast<uint8_t>(sun ? 255 : 40 + 180 * t);
        p[1] = static_cast<uint8_t>(sun ? 206 : 60 + 60 * t);
        p[2] = static_cast<uint8_t>(sun ? 99 : 120 - 40 * t);
        p[3] = 255;
      }
    }
    auto picture = Texture::from_rgba(renderer, 96, 64, rgba.data());

    // The menu sits in a canvas layer, as the game's screens do.
    auto* layer = ui->emplace_child<CanvasLayer>("Settings", 100)->emplace_child<UiLayer>();
    auto* backdrop = layer->add_named<GradientRect>("Backdrop");
    backdrop->set_anchors_preset(AnchorPreset::FullRect);
    backdrop->set_horizontal(false);
    backdrop->set_stops({{0.0f, color_hex(0x0f2a40)}, {1.0f, color_hex(0x174365)}});

    auto* row = layer->add_named<HBox>("Columns");
    // The margin of 32 leaves 1216 x 656 of the window. Both cards expand alike, so with the gap
    // of 28 each gets (1216 - 28) / 2 = 594, provided neither needs more as its minimum.
    row->set_anchors_preset(AnchorPreset::FullRect, 32);
    row->set_separation(28);

    // Left card: settings-like controls.
    auto* left = row->add_named<PanelBox>("SettingsCard");
    left->set_h_size_flags(kSizeExpandFill);
    auto* lcol = left->add_named<VBox>("Column");
    lcol->set_separation(12);
    auto* title = lcol->add_named<Label>("Title", "Settings");
    title->set_font_size(32);
    title->set_color(color_hex(0xffce63));
    auto* intro = lcol->add_named<Label>("Intro", "Make yourself at home. Changes apply immediately and are saved on this device.");
    // Wrapping lets this long sentence run over several lines within the card's column.
    intro->set_autowrap(true);
    intro->set_font_size(18);
    caption(lcol, "GRAPHICS");
    auto* quality = lcol->add_named<OptionList>("RenderQuality");
    quality->add_item("Auto (adapts on phones)", "auto");
    quality->add_item("Performance", "performance");
    quality->add_item("High quality", "quality");
    auto* fps = lcol->add_named<CheckBox>("Fps", "SHOW FPS & DIAGNOSTICS");
    fps->set_pressed_no_signal(true);
    auto* music = lcol->add_named<Switch>("Music", "Music in camp");
    music->set_pressed_no_signal(true);
    caption(lcol, "MUSIC VOLUME  80%");
    auto* volume = lcol->add_named<Slider>("Volume", 0.0, 1.0, 0.05);
    // The caption above is plain text and isn't tied to the slider, so the 80% in it has to be
    // changed by hand along with this value.
    volume->set_value_no_signal(0.8);
    caption(lcol, "CHAPTER PROGRESS");
    auto* progress = lcol->add_named<ProgressBar>("Progress");
    progress->set_show_percentage(true);
    progress->set_value(65);
    // The width of 0 asks for nothing and leaves it to the column; only the height is given a
    // floor.
    progress->set_custom_minimum_size(Vec2(0, 26));
    progress->set_font_size(16);
    auto* buttons = lcol->add_named<HBox>("Buttons");
    buttons->set_separation(12);
    auto* done = buttons->add_named<Button>("Done", "DONE");
    // The button finds its styles by this string, which must match the name add_primary_look()
    // registered them under.
    done->set_theme_variation("PrimaryButton");
    done->set_custom_minimum_size(Vec2(150, 56));
    auto* tutorial = buttons->add_named<Button>("Tutorial", "PLAY TUTORIAL");
    tutorial->set_custom_minimum_size(Vec2(0, 56));
    auto* leave = buttons->add_named<Button>("Leave", "LEAVE");
    leave->set_disabled(true);
    leave->set_custom_minimum_size(Vec2(0, 56));

    // Right card: account-like controls.
    auto* right = row->add_named<PanelBox>("AccountCard");
    right->set_h_size_flags(kSizeExpandFill);
    auto* rcol = right->add_named<VBox>("Column");
    rcol->set_separation(12);
    auto* rtitle = rcol->add_named<Label>("Title", "Account & market");
    rtitle->set_font_size(32);
    rtitle->set_color(color_hex(0xffce63));
    // Children fill the grid row by row, so each caption has to be added right before its field to
    // end up beside it.
    auto* fields = rcol->add_named<GridContainer>("Fields", 2);
    fields->set_separation(14, 10);
    caption(fields, "USERNAME")->set_v_size_flags(kSizeShrinkCenter);
    auto* user = fields->add_named<TextEntry>("User");
    user->set_placeholder("wanderer");
    user->set_h_size_flags(kSizeExpandFill);
    caption(fields, "PASSWORD")->set_v_size_flags(kSizeShrinkCenter);
    auto* pass = fields->add_named<TextEntry>("Password");
    pass->set_secret(true);
    pass->set_text("hunter22");
    caption(fields, "PRICE")->set_v_size_flags(kSizeShrinkCenter);
    auto* price = fields->add_named<NumberField>("Price", 1, 5000, 1);
    price->set_value_no_signal(250);

    auto* media = rcol->add_named<HBox>("Media");
    media->set_separation(14);
    auto* image = media->add_named<ImageRect>("Picture");
    // The widget is given a bare pointer, so the picture has to stay alive until the scene has
    // been drawn.
    image->set_texture(picture.get());
    // 150 x 100 has the same 3:2 shape as the 96 x 64 picture, so at this size Cover fills the
    // widget without cropping.
    image->set_custom_minimum_size(Vec2(150, 100));
    image->set_stretch(ImageStretch::Cover);
    auto* tiles = media->add_named<GridContainer>("Tiles", 3);
    tiles->set_separation(8, 8);
    const unsigned tile_colors[] = {0x69db87, 0x58a6ff, 0xb779ff, 0xffb84d, 0xd7ded8, 0xff7895};
    for (unsigned c : tile_colors) {
      // The colour is captured by value because the painter runs later, when the scene is drawn,
      // and by then the loop variable is gone.
      auto* tile = tiles->add<DrawControl>([c](Canvas& cv, Rect2 r) {
        StyleBox b(color_hex(c, 0.18f));
        b.set_border(2, color_hex(c)).set_corner_radius_all(10);
        ui_paint_style(cv, b, r);
        cv.fill_circle(r.center(), r.size.x * 0.22f, color_hex(c));
      });
      tile->set_custom_minimum_size(Vec2(44, 44));
    }

    caption(rcol, "LISTINGS");
    auto* scroll = rcol->add_named<ScrollArea>("Listings");
    // The six gaps between the seven rows take 48 of these 200 pixels. Rows of 22 or more overflow
    // it (7 * 22 + 48 = 202), which gives the area something to scroll and clip.
    scroll->set_custom_minimum_size(Vec2(0, 200));
    auto* listing = scroll->add_named<VBox>("Rows");
    listing->set_separation(8);
    const char* rows[] = {"Sunstring Bow   •   320 G", "Dewdrop Focus   •   95 G", "Thistledrift Boots   •   140 G",
                          "Moonwell Crook   •   610 G", "Sporeseer Veil   •   88 G", "Rotroot Wand   •   45 G",
                          "Quickthorn Bracers   •   130 G"};
    for (const char* r : rows) {
      auto* b = listing->add<Button>(r);
      b->set_content_align(HAlign::Left);
      b->set_font_size(18);
    }
    // Keyboard focus on the tutorial button; the pointer rests on DONE with its tooltip up.
    ui->update(0.016);
    scroll->set_scroll(36);
    tutorial->grab_focus();
    done->set_tooltip_text("Close the settings and return to the camp.");
    // The target point comes from the button's laid-out rectangle, which is why an update has to
    // run before this event is sent.
    ui->handle_event(UiEvent::pointer_move(done->global_rect().center()));
    // A full second in one step outlasts the delay before a tooltip shows, and lays out what has
    // changed since the first update.
    ui->update(1.0);
    ASSERT_TRUE(ui->tooltip_visible());

    canvas.set_target(nullptr);
    canvas.clear(Color(0, 0, 0, 1));
    SceneRenderer renderer_pass;
    renderer_pass.draw(tree.root(), canvas);
    // Drawing may still be queued in the canvas and in SDL. It has to be flushed and presented
    // before the surface is read, or the picture would lack it.
    canvas.flush();
    SDL_RenderPresent(renderer);

    const std::string out = std::string(VG_BINARY_DIR) + "/ui_gallery.png";
    // The image is saved before the pixel checks, so when one of them fails there is a picture to
    // look at.
    ASSERT_EQ(IMG_SavePNG(surface, out.c_str()), 0) << IMG_GetError();

    // A few pixels a player would notice if they were wrong.
    const Rect2 d = done->global_rect();
    // The probe sits 20 right and 10 down from the corner: past the rounded corner of 16 and the
    // top border of 3, yet above the content margin of 12 where the caption may begin.
    EXPECT_TRUE(near(px(surface, static_cast<int>(d.left() + 20), static_cast<int>(d.top() + 10)), lighten(color_hex(0xffce63), 0.12f)))
        << "hovered primary button is light gold";
    const Rect2 t = tutorial->global_rect();
    // One pixel below the top edge, halfway along it. The wider tolerance leaves room for the ring
    // blending with what lies beneath.
    EXPECT_TRUE(near(px(surface, static_cast<int>(t.center().x), static_cast<int>(t.top() + 1)), color_hex(0xfff8e7), 0.15f))
        << "focus ring drawn over the button's edge";
    int text_pixels = 0;
    const Rect2 tr = title->global_rect();
    for (int y = static_cast<int>(tr.top()); y < static_cast<int>(tr.bottom()); ++y) {
      for (int x = static_cast<int>(tr.left()); x < static_cast<int>(tr.left() + 120); ++x) {
        // The tight tolerance counts the nearly solid gold inside the strokes; the soft glyph
        // edges, mixed with the card behind, mostly fall outside it.
        if (near(px(surface, x, y), color_hex(0xffce63), 0.1f)) ++text_pixels;
      }
    }
    EXPECT_GT(text_pixels, 200) << "title text is drawn";
    // The scroll area clips its rows: nothing of it below its bottom edge.
    const Rect2 s = scroll->global_rect();
    // The point is 3 pixels under the area and 30 in from its left, where a row would carry on if
    // it weren't clipped.
    EXPECT_FALSE(near(px(surface, static_cast<int>(s.left() + 30), static_cast<int>(s.bottom() + 3)), color_hex(0x28658b), 0.02f));
  }
  // The renderer draws into the surface, so it goes first, then the surface, and SDL itself last.
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  SDL_Quit();
}

}  // namespace
}  // namespace vg
