#pragma once
// The co-op commands of `vornglade --coop-script FILE`: the whole game runs
// headless under the script (its own user folder, its own online client),
// and these commands play the run a match starts: wait for it, walk, report
// both heroes, fall, rescue the partner, force a level-up. They join the
// lobby and online commands of the script driver.
namespace vg {

class Input;
class RunController;

void register_coop_script_commands(RunController& run, Input& input);

}  // namespace vg
