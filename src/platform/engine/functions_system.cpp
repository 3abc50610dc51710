// What a session asks about where it runs: DB_NAME(), SUSER_SNAME() and HOST_NAME().
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "platform/engine/function_support.h"

namespace engine::sqlfn {

// The catalog the connection works in: its file's name without directory and ".sqlite".
void DatabaseName(sqlite3_context* context, int, sqlite3_value**) {
  const char* file = sqlite3_db_filename(sqlite3_context_db_handle(context), "main");
  std::string name = file ? file : "";
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.ends_with(".sqlite")) name.resize(name.size() - 7);
  TextResult(context, name);
}

// The login is the account the process runs under, as with integrated security.
void LoginName(sqlite3_context* context, int, sqlite3_value**) {
  const passwd* account = getpwuid(geteuid());
  TextResult(context, account && account->pw_name ? account->pw_name : std::to_string(geteuid()));
}

void HostName(sqlite3_context* context, int, sqlite3_value**) {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return;
  TextResult(context, name);
}

}  // namespace engine::sqlfn
