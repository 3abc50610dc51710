// Paths into the source tree for tests: the schema, the resources and the corpus. Kept in one
// compiled file so that only it depends on where the tree is checked out (a fresh clone at
// another path reuses the compiler cache for every other test file).
#pragma once

#include <string>

namespace testsupport {

// <source tree>/<sRelative>, e.g. SourcePath("schema/gl.sql").
std::string SourcePath(const std::string& sRelative);

// <source tree>/tests/<sRelative>.
std::string TestPath(const std::string& sRelative);

}  // namespace testsupport
