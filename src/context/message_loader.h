// The per-thread message loader of TranslateText (services/messages.h).
//
// Each thread holds at most one Q9RESLOADER.Loader and the language it was set up for. The
// loader's life is bound to the call: destroying a CParse (context/parse.h) releases it, which
// is why it lives here, below the messages that use it. The state is thread-local: a thread
// sees and changes only its own.
#pragma once

#include <memory>
#include <string>

#include "interfaces/resloader.h"

namespace opvgl {

struct ThreadMessageLoader {
  std::shared_ptr<q9resloader::Loader> loader;  // nullptr when none is held
  std::string language;                         // the language the loader was set up for
  bool has_language = false;
};

// The calling thread's loader state.
ThreadMessageLoader& CurrentThreadMessageLoader();

// Unloads and releases the loader held by the calling thread, if any. The cached language
// stays; the next translation creates a new loader. Never raises (called from destructors); a
// loader whose Unload fails is released all the same.
void ReleaseThreadMessageLoader() noexcept;

}  // namespace opvgl
