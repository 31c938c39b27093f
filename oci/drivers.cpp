#include "oci/drivers.h"

#include "oci/driver.h"
#include "oci/local/local_driver.h"
#include "oci/odbc/odbc_module.h"
#include "oci/pg/pg_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace oci {

namespace {

namespace fs = std::filesystem;

// A driver that comes as a module of its own, loaded at its first logon.
struct DriverModule {
  const char* label;        // for the loader's failure: "the PostgreSQL driver"
  const char* environment;  // names another module file, as the program's user chooses
  const char* built;        // the module of this build tree
  const char* installed;    // the installed module
  const char* entry;        // its one exported symbol
  std::mutex mutex;
  LogonFunction logon = nullptr;  // once the module is loaded; it stays loaded
};

DriverModule g_pgModule{"the PostgreSQL driver",
                        "MORLIN_PG_MODULE",
                        MORLIN_PG_MODULE_BUILT,
                        MORLIN_PG_MODULE_INSTALLED,
                        kPgModuleEntry,
                        {},
                        nullptr};
DriverModule g_odbcModule{"the ODBC driver",
                          "MORLIN_ODBC_MODULE",
                          MORLIN_ODBC_MODULE_BUILT,
                          MORLIN_ODBC_MODULE_INSTALLED,
                          kOdbcModuleEntry,
                          {},
                          nullptr};

// Programs run from the build tree take the module built beside them, installed programs the
// installed one, so that neither ever loads a module of another build. The module's
// environment variable names another file, as the program's user chooses, like
// LD_LIBRARY_PATH; host strings never do.
std::string ModulePath(const DriverModule& module) {
  if (const char* chosen = std::getenv(module.environment); chosen && *chosen) return chosen;
  std::error_code selfError, treeError;
  const fs::path self = fs::read_symlink("/proc/self/exe", selfError);
  const fs::path buildTree = fs::weakly_canonical(MORLIN_BUILD_TREE, treeError);
  if (!selfError && !treeError && self.string().starts_with(buildTree.string() + "/")) {
    return module.built;
  }
  return module.installed;
}

Status LoadFailure(const DriverModule& module) {
  const char* words = ::dlerror();
  return Fail(12154, std::string(module.label) +
                         " cannot be loaded: " + (words ? words : "unknown reason"));
}

// A module that cannot be loaded fails the logon with the loader's words, and the next
// logon tries again.
Status LoadModule(DriverModule& module, LogonFunction& logon) {
  std::lock_guard lock(module.mutex);
  if (module.logon == nullptr) {
    const std::string path = ModulePath(module);
    // Never closed: the sessions it makes run its code until the program ends.
    void* loaded = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) return LoadFailure(module);
    using Entry = LogonFunction (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(loaded, module.entry));
    if (entry == nullptr) {
      Status failure = LoadFailure(module);
      ::dlclose(loaded);
      return failure;
    }
    module.logon = entry();
  }
  logon = module.logon;
  return Ok();
}

template <DriverModule& module>
Status ModuleLogon(const HostTarget& target, std::string_view user, std::string_view password,
                   std::unique_ptr<Session>& session) {
  LogonFunction logon = nullptr;
  if (Status loaded = LoadModule(module, logon); !loaded.ok()) return loaded;
  return logon(target, user, password, session);
}

}  // namespace

void RegisterBuiltinDrivers() {
  RegisterDriver("local", &LocalLogon);
  RegisterDriver("postgres", &ModuleLogon<g_pgModule>);
  RegisterDriver("odbc", &ModuleLogon<g_odbcModule>);
}

}  // namespace oci
