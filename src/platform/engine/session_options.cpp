#include "platform/engine/session_impl.h"

#include <iterator>

#include "platform/automation/text.h"

namespace engine {

// The options are those the engine works by, which do not change: SET statements other than
// the isolation level are accepted without effect. Texts are read whole (textsize as an OLE DB
// connection sets it), dates as us_english reads them.
void SessionImpl::UserOptions(State& state) {
  ResultSet options;
  // nvarchar(128) both, as SQL Server describes the columns.
  options.columns = {Column{"Set Option", 202, 128}, Column{"Value", 202, 128}};
  size_t level = static_cast<size_t>(isolationLevel_ - 1);
  std::string isolation = automation::ToLowerAscii(level < std::size(kIsolationLevels) ? kIsolationLevels[level]
                                                                                       : kIsolationLevels[1]);
  const std::pair<const char*, std::string> rows[] = {
      {"textsize", "2147483647"},       {"language", "us_english"},
      {"dateformat", "mdy"},            {"datefirst", "7"},
      {"lock_timeout", "-1"},           {"quoted_identifier", "SET"},
      {"arithabort", "SET"},            {"ansi_null_dflt_on", "SET"},
      {"ansi_warnings", "SET"},         {"ansi_padding", "SET"},
      {"ansi_nulls", "SET"},            {"concat_null_yields_null", "SET"},
      {"isolation level", isolation},
  };
  for (const auto& [option, value] : rows) options.rows.push_back({Variant(option), Variant(value)});
  rowCount_ = static_cast<int32_t>(options.rows.size());
  state.result.resultSets.push_back(std::move(options));
}

}  // namespace engine
