#pragma once
// Turns the platform's input events into the toolkit's.
#include "platform/input/input_event.h"
#include "platform/ui/ui_event.h"

namespace vg {

// False for events the interface has no use for (actions, stick motion).
bool ui_event_from_input(const InputEvent& in, UiEvent& out);

}  // namespace vg
