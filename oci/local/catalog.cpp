#include "oci/local/catalog.h"

#include "oci/date_format.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

namespace oci::local {

namespace {

constexpr int kInvalidLogon = 1017;
constexpr int kNameInUse = 955;
constexpr int kInvalidIdentifier = 904;

constexpr const char* kCatalogSchema =
    "CREATE TABLE users ("
    " user_id INTEGER PRIMARY KEY,"
    " username TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " created TEXT NOT NULL);"
    "CREATE TABLE grants ("
    " grantee TEXT NOT NULL REFERENCES users(username),"
    " owner TEXT NOT NULL REFERENCES users(username),"
    " PRIMARY KEY (grantee, owner));";

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

Status Damaged(const std::string& what, sqlite3* db) {
  return Fail(kDamagedDatabase, what + ": " + (db ? sqlite3_errmsg(db) : "cannot be read"));
}

Status OpenCatalog(const std::string& folder, bool writable, DbHandle& handle) {
  std::string path = CatalogPath(folder);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Fail(kNoDatabase, "no local database in " + folder);
  }
  sqlite3* db = nullptr;
  int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOFOLLOW;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  handle.reset(db);
  if (rc != SQLITE_OK) return Damaged("catalog.sqlite", db);
  sqlite3_busy_timeout(db, kBusyWaitMilliseconds);
  sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
  // A file that is not a catalog (damaged, or another database) fails here, not later.
  sqlite3_stmt* probe = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT username, user_id, created, password_hash FROM users LIMIT 0",
                          -1, &probe, nullptr);
  sqlite3_finalize(probe);
  if (rc != SQLITE_OK) return Damaged("catalog.sqlite", db);
  return Ok();
}

StmtHandle Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  return StmtHandle(stmt);
}

void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* stmt, int index) {
  const unsigned char* text = sqlite3_column_text(stmt, index);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt, index)))
              : std::string();
}

std::string Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return StorageText({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec});
}

// Creates an empty file readable by its owner only; false when it exists or cannot be made.
bool CreatePrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  ::close(fd);
  return true;
}

bool UserExists(sqlite3* db, const std::string& name) {
  StmtHandle find = Prepare(db, "SELECT 1 FROM users WHERE username = ?1");
  if (!find) return false;
  BindText(find.get(), 1, name);
  return sqlite3_step(find.get()) == SQLITE_ROW;
}

}  // namespace

std::string CatalogPath(const std::string& folder) { return folder + "/catalog.sqlite"; }

std::string SchemaPath(const std::string& folder, std::string_view user) {
  return folder + "/" + std::string(user) + ".sqlite";
}

std::string SqliteMessage(sqlite3* db) {
  std::string message = sqlite3_errmsg(db);
  int primary = sqlite3_errcode(db) & 0xff;
  int error = sqlite3_system_errno(db);
  if (error != 0 &&
      (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)) {
    message += " (" + std::string(std::strerror(error)) + ")";
  }
  return message;
}

Status SchemaFailure(std::string_view schema, sqlite3* db, int rc) {
  std::string detail = std::string(schema) + ".sqlite: ";
  detail += db != nullptr ? SqliteMessage(db) : sqlite3_errstr(rc);
  int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return Fail(kResourceBusy, detail);
  if (NeedsRecovery(rc)) {
    detail += " (a writer of " + std::string(schema) +
              " stopped part way; a logon as that user, or any session that may write the "
              "folder, rolls it back)";
  }
  return Fail(kDamagedDatabase, detail);
}

bool NeedsRecovery(int rc) {
  return rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY ||
         rc == SQLITE_READONLY_CANTINIT;
}

Status RecoverSchema(const std::string& folder, std::string_view schema) {
  std::string path = SchemaPath(folder, schema);
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  DbHandle db(raw);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyWaitMilliseconds);
    // The first read takes the shared lock, and with it rolls back a hot journal.
    rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  }
  return rc == SQLITE_OK ? Ok() : SchemaFailure(schema, raw, rc);
}

bool NormalUserName(std::string_view name, std::string& normal) {
  if (name.empty() || name.size() > 30) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  normal.clear();
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || !(std::isalnum(u) || c == '_' || c == '$' || c == '#' || c == '\'')) {
      return false;
    }
    normal += static_cast<char>(std::toupper(u));
  }
  // MAIN and TEMP are SQLite's own schemas; CATALOG would share a file name with the catalog.
  return normal != "MAIN" && normal != "TEMP" && normal != "CATALOG";
}

Status CreateDatabase(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path(folder);
  if (std::filesystem::exists(path, error)) {
    if (!std::filesystem::is_directory(path, error))
      return Fail(kNameInUse, folder + " is not a folder");
    if (!std::filesystem::is_empty(path, error)) return Fail(kNameInUse, folder + " is not empty");
  } else {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0) return Fail(kNoDatabase, "cannot create " + folder);
  }
  ::chmod(folder.c_str(), 0700);
  std::string catalog = CatalogPath(folder);
  if (!CreatePrivateFile(catalog)) return Fail(kNoDatabase, "cannot create " + catalog);
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(catalog.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  DbHandle db(raw);
  if (rc != SQLITE_OK ||
      sqlite3_exec(raw, kCatalogSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Status status = Damaged("catalog.sqlite", raw);
    db.reset();
    ::unlink(catalog.c_str());
    return status;
  }
  return Ok();
}

Status AddUser(const std::string& folder, std::string_view name, std::string_view password) {
  std::string user;
  if (!NormalUserName(name, user)) return Fail(kInvalidIdentifier, std::string(name));
  if (password.empty()) return Fail(kInvalidLogon, "the password is empty");
  DbHandle db;
  Status status = OpenCatalog(folder, true, db);
  if (!status.ok()) return status;
  if (UserExists(db.get(), user)) return Fail(kNameInUse, "user " + user + " exists");

  if (sodium_init() < 0) return Fail(kDamagedDatabase, "libsodium cannot start");
  const char* weak = std::getenv(kWeakHashVariable);
  bool minimum = weak != nullptr && std::string_view(weak) == "1";
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(
          hash, password.data(), password.size(),
          minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
          minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return Fail(kDamagedDatabase, "not enough memory to hash the password");
  }

  std::string schema = SchemaPath(folder, user);
  if (!CreatePrivateFile(schema)) return Fail(kNameInUse, "cannot create " + schema);
  StmtHandle insert =
      Prepare(db.get(), "INSERT INTO users (username, password_hash, created) VALUES (?1, ?2, ?3)");
  bool inserted = false;
  if (insert) {
    BindText(insert.get(), 1, user);
    BindText(insert.get(), 2, hash);
    BindText(insert.get(), 3, Now());
    inserted = sqlite3_step(insert.get()) == SQLITE_DONE;
  }
  sodium_memzero(hash, sizeof hash);
  if (!inserted) {
    status = Damaged("catalog.sqlite", db.get());
    ::unlink(schema.c_str());
    return status;
  }
  return Ok();
}

Status GrantRead(const std::string& folder, std::string_view grantee, std::string_view owner) {
  std::string to;
  std::string of;
  if (!NormalUserName(grantee, to)) return Fail(kInvalidIdentifier, std::string(grantee));
  if (!NormalUserName(owner, of)) return Fail(kInvalidIdentifier, std::string(owner));
  DbHandle db;
  Status status = OpenCatalog(folder, true, db);
  if (!status.ok()) return status;
  for (const std::string& user : {to, of}) {
    if (!UserExists(db.get(), user)) return Fail(1017, "no user " + user);
  }
  if (to == of) return Ok();  // a user reads its own schema anyway
  StmtHandle insert =
      Prepare(db.get(), "INSERT OR IGNORE INTO grants (grantee, owner) VALUES (?1, ?2)");
  if (!insert) return Damaged("catalog.sqlite", db.get());
  BindText(insert.get(), 1, to);
  BindText(insert.get(), 2, of);
  if (sqlite3_step(insert.get()) != SQLITE_DONE) return Damaged("catalog.sqlite", db.get());
  return Ok();
}

Status CheckLogon(const std::string& folder, std::string_view user, std::string_view password,
                  LogonFacts& facts) {
  // A quoted name is taken as it stands; a bare one folds to upper case, as in Oracle.
  std::string name;
  if (user.size() >= 2 && user.front() == '"' && user.back() == '"') {
    name = std::string(user.substr(1, user.size() - 2));
  } else if (!NormalUserName(user, name)) {
    return Fail(kInvalidLogon);
  }
  DbHandle db;
  Status status = OpenCatalog(folder, false, db);
  if (!status.ok()) return status;

  StmtHandle find = Prepare(db.get(), "SELECT password_hash FROM users WHERE username = ?1");
  if (!find) return Damaged("catalog.sqlite", db.get());
  BindText(find.get(), 1, name);
  int rc = sqlite3_step(find.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Damaged("catalog.sqlite", db.get());
  if (rc == SQLITE_DONE) return Fail(kInvalidLogon);
  std::string hash = ColumnText(find.get(), 0);
  if (sodium_init() < 0) return Fail(kDamagedDatabase, "libsodium cannot start");
  if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0) {
    return Fail(kInvalidLogon);
  }

  facts = {};
  facts.user = name;
  StmtHandle users =
      Prepare(db.get(), "SELECT username, user_id, created FROM users ORDER BY user_id");
  StmtHandle grants = Prepare(db.get(), "SELECT owner FROM grants WHERE grantee = ?1");
  if (!users || !grants) return Damaged("catalog.sqlite", db.get());
  while ((rc = sqlite3_step(users.get())) == SQLITE_ROW) {
    facts.users.push_back({ColumnText(users.get(), 0), sqlite3_column_int64(users.get(), 1),
                           ColumnText(users.get(), 2)});
  }
  if (rc != SQLITE_DONE) return Damaged("catalog.sqlite", db.get());
  BindText(grants.get(), 1, name);
  while ((rc = sqlite3_step(grants.get())) == SQLITE_ROW)
    facts.granted.insert(ColumnText(grants.get(), 0));
  if (rc != SQLITE_DONE) return Damaged("catalog.sqlite", db.get());
  return Ok();
}

}  // namespace oci::local
