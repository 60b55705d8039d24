/*
 * Outside Emscripten builds, callers own a fresh null bridge, while the journal and session
 * lookups return nullptr and must be tested before use.
 */
#include "platform/web/page_bridge_factory.h"
#include "platform/web/page_journal_object.h"
#include "platform/web/page_session_object.h"

#ifndef __EMSCRIPTEN__
namespace vg {

std::unique_ptr<WebPageBridge> make_page_bridge() { return std::make_unique<NullWebPageBridge>(); }

std::unique_ptr<PageJournalObject> find_page_journal_object() { return nullptr; }

std::unique_ptr<PageSessionObject> find_page_session_object() { return nullptr; }

}  // namespace vg
#endif
