#include "art.h"
namespace vg::art {
Image ability_atlas() { return Image(1280, 1280); }
Image expanded_ability_atlas() { return Image(1024, 768); }
Image passive_atlas() { return Image(1536, 1280); }
Image gear_atlas() { return Image(1536, 512); }
Image expanded_gear_atlas() { return Image(1536, 1024); }
Image pickup_atlas() { return Image(384, 128); }
}
