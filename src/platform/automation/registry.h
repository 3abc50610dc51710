// The process-wide ProgID registry: maps ProgIDs ("Component.Class", compared without regard to
// ASCII case) to factories, and creates objects by ProgID.
//
// CreateObject of a ProgID that is not registered (or whose factory returns nullptr) raises 429
// ("ActiveX component can't create object"). The typed form raises 13 ("Type mismatch") when
// the created object does not offer the requested interface. Factories run outside the
// registry's lock, so a factory may itself create objects. All functions are thread-safe.
//
// Tests replace a class by ProgID with ScopedRegistration, which restores the previous
// registration (or its absence) when it goes out of scope.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/automation/error.h"
#include "platform/automation/object.h"

namespace automation {

using Factory = std::function<ObjectPtr()>;

// Registers (or replaces) the factory of a ProgID.
void RegisterClass(const std::string& progId, Factory factory);

// Registers a class created with std::make_shared<T>().
template <class T>
void RegisterClass(const std::string& progId) {
  RegisterClass(progId, [] { return ObjectPtr(std::make_shared<T>()); });
}

// Removes a ProgID; nothing happens when it is not registered.
void Unregister(const std::string& progId);

bool IsRegistered(const std::string& progId);

// Creates an object by ProgID; raises 429 when the ProgID is unknown.
ObjectPtr CreateObject(const std::string& progId);

// Creates an object by ProgID and returns its interface T; raises 429 for an unknown ProgID
// and 13 when the object is not a T.
template <class T>
std::shared_ptr<T> CreateObject(const std::string& progId) {
  std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(CreateObject(progId));
  if (!typed) RaiseRuntime(kTypeMismatch);
  return typed;
}

// Registers a factory for the lifetime of the object and then restores what was registered
// under the ProgID before.
class ScopedRegistration {
 public:
  ScopedRegistration(std::string progId, Factory factory);
  ~ScopedRegistration();
  ScopedRegistration(const ScopedRegistration&) = delete;
  ScopedRegistration& operator=(const ScopedRegistration&) = delete;

 private:
  std::string progId_;
  Factory previous_;  // empty when nothing was registered
};

}  // namespace automation
