#include "context/message_loader.h"

namespace opvgl {

ThreadMessageLoader& CurrentThreadMessageLoader() {
  thread_local ThreadMessageLoader state;
  return state;
}

void ReleaseThreadMessageLoader() noexcept {
  std::shared_ptr<q9resloader::Loader> loader = std::move(CurrentThreadMessageLoader().loader);
  if (!loader) return;
  try {
    loader->Unload();
  } catch (...) {
    // A loader that fails to unload is released all the same.
  }
}

}  // namespace opvgl
