// The local database's catalog: catalog.sqlite with the users (name, Argon2id hash, created)
// and the read grants between them; each user's schema is <NAME>.sqlite beside it.
#pragma once

#include "oci/driver.h"

#include <sqlite3.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace oci::local {

// Oracle numbers for a local database that cannot be used: nothing at the place the host
// string names, or files that SQLite cannot read.
inline constexpr int kNoDatabase = 12541;
inline constexpr int kDamagedDatabase = 3113;
// A schema that another session holds locked, after the same wait for every schema.
inline constexpr int kResourceBusy = 54;
inline constexpr int kBusyWaitMilliseconds = 5000;

// Setting this variable to 1 makes new password hashes use libsodium's minimum limits, for
// test suites only; the default is the interactive limits.
inline constexpr const char* kWeakHashVariable = "MORLIN_TEST_WEAK_PASSWORD_HASH";

struct CatalogUser {
  std::string name;
  long long id = 0;
  std::string created;  // stored date text
};

std::string CatalogPath(const std::string& folder);
std::string SchemaPath(const std::string& folder, std::string_view user);

// SQLite's message for the last failure on db, with the system's reason where a file could
// not be read or written ("disk I/O error (File too large)").
std::string SqliteMessage(sqlite3* db);
// The error for a schema file that SQLite could not use (rc and db's message): 54 when
// another session holds it locked, else 3113 with SQLite's words after the file's name.
Status SchemaFailure(std::string_view schema, sqlite3* db, int rc);
// True when rc says the file keeps a transaction to roll back that a read-only connection
// cannot, as after a writer that was killed.
bool NeedsRecovery(int rc);
// Opens the schema file writable for as long as SQLite needs to roll back what its last
// writer left half done; nothing else is read or written.
Status RecoverSchema(const std::string& folder, std::string_view schema);

// A user name folded as Oracle folds a bare identifier: upper case; false when it cannot
// name a user (empty, longer than 30 bytes, not starting with a letter, holding other than
// letters, digits, _ $ # and ', or reserved).
bool NormalUserName(std::string_view name, std::string& normal);

// Makes the folder (0700) and its empty catalog (0600); fails when the folder is not empty.
Status CreateDatabase(const std::string& folder);
// A new user with its empty schema file (0600).
Status AddUser(const std::string& folder, std::string_view name, std::string_view password);
// Lets grantee read owner's schema.
Status GrantRead(const std::string& folder, std::string_view grantee, std::string_view owner);

// What a logon needs: 1017 for an unknown user or a wrong password.
struct LogonFacts {
  std::string user;                // the user's stored name
  std::vector<CatalogUser> users;  // every user
  std::set<std::string> granted;   // owners whose schemas the user may read
};
Status CheckLogon(const std::string& folder, std::string_view user, std::string_view password,
                  LogonFacts& facts);

}  // namespace oci::local
