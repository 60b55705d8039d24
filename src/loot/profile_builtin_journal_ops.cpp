#include "loot/profile_store.h"

namespace vg {

// The game's own journal ops: those of the loot checkpoint journal.
void ProfileStore::register_builtin_journal_ops() { register_checkpoint_journal_ops(); }

}  // namespace vg
