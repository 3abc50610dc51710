#include "source_tree.h"

namespace testsupport {

std::string SourcePath(const std::string& sRelative) {
  return std::string(GLIMPORT_SOURCE_DIR) + "/" + sRelative;
}

std::string TestPath(const std::string& sRelative) {
  return std::string(GLIMPORT_TEST_DIR) + "/" + sRelative;
}

}  // namespace testsupport
