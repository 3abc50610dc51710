// Object: the base of every component that can sit in a Variant or be called late-bound.
//
// A component answers late-bound calls by member name (without regard to case) and, where it
// publishes them, by dispatch id. The default implementations raise 438 ("Object doesn't support
// this property or method"). Arguments are passed in declaration order; a by-reference argument
// is written back into `args`. An omitted optional argument is a Variant of type Error with
// the value DISP_E_PARAMNOTFOUND (see Variant::Missing()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace automation {

class Variant;

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;

  virtual Variant InvokeByName(const std::string& name, std::vector<Variant>& args);
  virtual Variant InvokeById(int32_t dispId, std::vector<Variant>& args);
  // The dispatch id of a member name, or -1 when the object has no such member.
  virtual int32_t GetIdOfName(const std::string& name) const;
};

using ObjectPtr = std::shared_ptr<Object>;

}  // namespace automation
