#include "oci/drivers.h"

#include "oci/driver.h"
#include "oci/local/local_host_string.h"
#include "oci/local/sqlite_file_driver.h"
#include "oci/odbc/odbc_host_string.h"
#include "oci/odbc/odbc_module.h"
#include "oci/pg/pg_host_string.h"
#include "oci/pg/pg_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace oci {

namespace {

namespace fs = std::filesystem;

// A driver built as a module of its own, loaded at its first logon.
struct DriverModule {
  const char* words;          // the driver in messages: "the PostgreSQL driver"
  const char* fileVariable;   // the environment variable that names another file
  const char* builtFile;      // the module of this build tree
  const char* installedFile;  // the installed module
  const char* entry;          // its DriverModuleEntry, for dlsym()
};

constexpr DriverModule kPgModule{"the PostgreSQL driver", "MORLIN_PG_MODULE",
                                 MORLIN_PG_MODULE_BUILT, MORLIN_PG_MODULE_INSTALLED,
                                 kPgModuleEntry};
constexpr DriverModule kOdbcModule{"the ODBC driver", "MORLIN_ODBC_MODULE",
                                   MORLIN_ODBC_MODULE_BUILT, MORLIN_ODBC_MODULE_INSTALLED,
                                   kOdbcModuleEntry};

std::mutex g_moduleMutex;
std::map<const DriverModule*, LogonFunction> g_loaded;  // a module loaded stays loaded

// Programs run from the build tree take the module built beside them, installed programs the
// installed one, so that neither ever loads a module of another build. The module's variable
// names another file, as the program's user chooses, like LD_LIBRARY_PATH; host strings never do.
std::string ModulePath(const DriverModule& module) {
  if (const char* chosen = std::getenv(module.fileVariable); chosen && *chosen) return chosen;
  std::error_code selfError, treeError;
  const fs::path self = fs::read_symlink("/proc/self/exe", selfError);
  const fs::path buildTree = fs::weakly_canonical(MORLIN_BUILD_TREE, treeError);
  if (!selfError && !treeError && self.string().starts_with(buildTree.string() + "/")) {
    return module.builtFile;
  }
  return module.installedFile;
}

Status LoadFailure(const DriverModule& module) {
  const char* words = ::dlerror();
  return Fail(kOraUnresolvedHost, std::string(module.words) +
                                      " cannot be loaded: " + (words ? words : "unknown reason"));
}

// A module that cannot be loaded fails the logon with the loader's words, and the next
// logon tries again.
Status LoadModule(const DriverModule& module, LogonFunction& logon) {
  std::lock_guard lock(g_moduleMutex);
  LogonFunction& loaded = g_loaded[&module];
  if (loaded == nullptr) {
    const std::string path = ModulePath(module);
    // Never closed: the sessions it makes run its code until the program ends.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return LoadFailure(module);
    auto entry = reinterpret_cast<DriverModuleEntry>(::dlsym(handle, module.entry));
    if (entry == nullptr) {
      Status failure = LoadFailure(module);
      ::dlclose(handle);
      return failure;
    }
    loaded = entry();
  }
  logon = loaded;
  return Ok();
}

template <const DriverModule& module>
Status ModuleLogon(const HostTarget& target, std::string_view user, std::string_view password,
                   std::unique_ptr<Session>& session) {
  LogonFunction logon = nullptr;
  if (Status status = LoadModule(module, logon); !status.ok()) return status;
  return logon(target, user, password, session);
}

}  // namespace

void RegisterBuiltinDrivers() {
  // The order in which their host-string forms are tried; the local folder comes last anyway.
  RegisterDriver(LocalDriver());
  RegisterDriver(PgDriver(&ModuleLogon<kPgModule>));
  RegisterDriver(OdbcDriver(&ModuleLogon<kOdbcModule>));
  // An existing file, before the local folder's form takes it as a folder.
  RegisterDriver(SqliteFileDriver());
}

}  // namespace oci
