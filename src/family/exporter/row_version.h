// Row versions of the source database: 8 bytes, big-endian, growing with every insert and
// update. The import's watermark text ("0x" and hexadecimal digits) names one as a number.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/ado.h"
#include "platform/automation/variant.h"

namespace family {

// The numeric value of a row version (a byte array of up to 8 bytes, big-endian).
uint64_t VersionOf(const automation::Variant& vVersion);

// The 8 bytes of a row version with the given value.
automation::Variant VersionBytes(uint64_t lVersion);

// An 8-byte binary input parameter holding the row version, for comparisons with FOperDate:
// the engine compares two row versions byte by byte, which for 8 big-endian bytes is their
// numeric order.
ado::ParameterPtr VersionParameter(uint64_t lVersion);

}  // namespace family
