// The per-thread message loader cache of TranslateText (services/messages.h).
//
// Each thread holds at most one Q9RESLOADER.Loader and the language it was set up for.
#pragma once

namespace opvgl {

// Unloads and releases the loader held by the calling thread, if any. The cached language
// stays; the next translation creates a new loader. Never raises (called from destructors).
void ReleaseThreadMessageLoader() noexcept;

}  // namespace opvgl
