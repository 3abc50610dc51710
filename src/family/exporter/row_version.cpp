#include "family/exporter/row_version.h"

#include <utility>

namespace family {

using automation::Variant;

uint64_t VersionOf(const Variant& vVersion) {
  uint64_t lValue = 0;
  for (uint8_t b : vVersion.ToBytes()) lValue = (lValue << 8) | b;
  return lValue;
}

Variant VersionBytes(uint64_t lVersion) {
  Variant::Bytes bytes(8);
  for (int i = 7; i >= 0; --i) {
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(lVersion & 0xFF);
    lVersion >>= 8;
  }
  return Variant(std::move(bytes));
}

ado::ParameterPtr VersionParameter(uint64_t lVersion) {
  return ado::Command::CreateParameter("", ado::adBinary, ado::adParamInput, 8,
                                       VersionBytes(lVersion));
}

}  // namespace family
