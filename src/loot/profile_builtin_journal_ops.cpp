#include "loot/profile_store.h"

namespace vg {

// The game's own journal ops live with the loot checkpoint journal; until it
// is built in, a store knows only the ops its callers register.
void ProfileStore::register_builtin_journal_ops() {}

}  // namespace vg
