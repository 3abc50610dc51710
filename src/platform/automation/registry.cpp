/*
 * Keeps one process-wide map from upper-cased ProgID to factory behind a mutex; every public
 * function folds the ProgID with ToUpperAscii before touching the map, which makes matching
 * case-insensitive. FindFactory copies the factory out under the lock, so CreateObject runs it
 * after the lock is released and a factory may create other objects. ScopedRegistration takes a
 * copy of the previous factory before installing its own, and in its destructor either puts that
 * copy back or unregisters.
 */
#include "platform/automation/registry.h"

#include <map>
#include <mutex>

#include "platform/automation/text.h"

namespace automation {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, Factory> factories;  // keyed by the upper-cased ProgID
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: objects may be created at exit
  return *registry;
}

Factory FindFactory(const std::string& progId) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.factories.find(ToUpperAscii(progId));
  // Returns a copy, so the caller can run it after the lock is released; an empty Factory means
  // not registered.
  return it == registry.factories.end() ? Factory() : it->second;
}

}  // namespace

void RegisterClass(const std::string& progId, Factory factory) {
  // An empty factory counts as a removal, so IsRegistered never reports a ProgID whose factory is
  // empty.
  if (!factory) {
    Unregister(progId);
    return;
  }
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.factories[ToUpperAscii(progId)] = std::move(factory);
}

void Unregister(const std::string& progId) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.factories.erase(ToUpperAscii(progId));
}

bool IsRegistered(const std::string& progId) { return static_cast<bool>(FindFactory(progId)); }

ObjectPtr CreateObject(const std::string& progId) {
  Factory factory = FindFactory(progId);
  // A factory that returns nullptr is handled like an unknown ProgID: both raise 429.
  ObjectPtr object = factory ? factory() : nullptr;
  if (!object) RaiseRuntime(kCannotCreateObject);
  return object;
}

ScopedRegistration::ScopedRegistration(std::string progId, Factory factory)
    : progId_(std::move(progId)), previous_(FindFactory(progId_)) {
  RegisterClass(progId_, std::move(factory));
}

ScopedRegistration::~ScopedRegistration() {
  if (previous_) {
    RegisterClass(progId_, std::move(previous_));
  } else {
    Unregister(progId_);
  }
}

}  // namespace automation
