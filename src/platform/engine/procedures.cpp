#include "platform/engine/procedures.h"

#include <map>
#include <mutex>

#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Procedure>> procedures;  // key: lower-case name
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterProcedure(const std::string& name, Procedure procedure) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.procedures[ToLowerAscii(name)] = std::make_shared<Procedure>(std::move(procedure));
}

const Procedure* FindProcedure(std::string_view name) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::string key = ToLowerAscii(name);
  size_t dot = key.rfind('.');
  if (dot != std::string::npos) key = key.substr(dot + 1);
  auto it = registry.procedures.find(key);
  return it == registry.procedures.end() ? nullptr : it->second.get();
}

std::vector<std::string> RegisteredProcedureNames() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::vector<std::string> names;
  for (const auto& entry : registry.procedures) names.push_back(entry.first);
  return names;
}

}  // namespace engine
