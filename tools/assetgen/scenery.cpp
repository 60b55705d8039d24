#include "art.h"
namespace vg::art {
Image vfx_sheet(bool) { return Image(768, 768); }
Image bloom_burst_sheet() { return Image(1152, 384); }
Image garden_props() { return Image(768, 512); }
Image ground(int) { return Image(660, 1080); }
Image camp_picture() { return Image(1600, 900); }
Image courtyard() { return Image(1280, 720); }
Image app_icon() { return Image(512, 512); }
Image ui_icon(int, int size) { return Image(size, size); }
std::string ui_icon_svg(int) { return "<svg/>"; }
}
