#include "oci/local/attachments.h"

#include "oci/local/authorizer.h"
#include "oci/local/catalog.h"
#include "oci/local/sql_translate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace oci::local {

namespace {

constexpr int kTooManySchemas = 1000;

std::string FileUri(const std::string& path) {
  // "file:" then "//" would start an authority: an empty one keeps a path such as
  // "//srv/db" as it is.
  std::string uri = path.starts_with("//") ? "file://" : "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?mode=ro";
}

Attachment* FindAttachment(SessionState& state, const std::string& schema) {
  for (Attachment& a : state.attachments) {
    if (a.schema == schema) return &a;
  }
  return nullptr;
}

}  // namespace

void Unpin(SessionState& state, const std::vector<std::string>& schemas) {
  for (const std::string& schema : schemas) {
    if (Attachment* a = FindAttachment(state, schema)) --a->pins;
  }
}

namespace {

// Makes room under SQLite's limit by detaching the schema used least recently that no live
// statement names.
Status DetachOne(SessionState& state) {
  std::vector<Attachment*> idle;
  for (Attachment& a : state.attachments) {
    if (a.pins == 0) idle.push_back(&a);
  }
  std::sort(idle.begin(), idle.end(),
            [](const Attachment* x, const Attachment* y) { return x->lastUse < y->lastUse; });
  for (Attachment* a : idle) {
    std::string sql = "DETACH DATABASE \"" + SchemaAlias(a->schema) + "\"";
    if (RunInternal(state, sql.c_str()) != SQLITE_OK) continue;  // still read in this transaction
    std::string schema = a->schema;
    std::erase_if(state.attachments, [&](const Attachment& x) { return x.schema == schema; });
    return Ok();
  }
  return Fail(kTooManySchemas, "too many schemas in use at once");
}

Status Attach(SessionState& state, const std::string& schema) {
  std::string path = SchemaPath(state.folder, schema);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Fail(kDamagedDatabase, schema + ".sqlite is missing");
  }
  int limit = sqlite3_limit(state.db, SQLITE_LIMIT_ATTACHED, -1);
  while (static_cast<int>(state.attachments.size()) >= limit) {
    Status status = DetachOne(state);
    if (!status.ok()) return status;
  }
  std::string uri = FileUri(path);
  std::string alias = SchemaAlias(schema);
  std::string detach = "DETACH DATABASE \"" + alias + "\"";
  Internal internal(state);
  // Read-only, the attachment cannot roll back what a killed writer left: that is done once
  // on a writable connection of its own, and the schema attached again.
  for (int attempt = 0;; ++attempt) {
    sqlite3_stmt* attach = nullptr;
    int rc = sqlite3_prepare_v2(state.db, "ATTACH DATABASE ?1 AS ?2", -1, &attach, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(attach, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(attach, 2, alias.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(attach);
      sqlite3_finalize(attach);
    }
    Status status;
    if (rc != SQLITE_DONE) {
      status = SchemaFailure(schema, state.db, rc);
    } else {
      // A damaged file may attach without complaint; reading its schema finds out.
      std::string probe = "SELECT count(*) FROM \"" + alias + "\".sqlite_schema";
      rc = sqlite3_exec(state.db, probe.c_str(), nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) break;
      status = SchemaFailure(schema, state.db, rc);
      sqlite3_exec(state.db, detach.c_str(), nullptr, nullptr, nullptr);
    }
    if (attempt > 0 || !NeedsRecovery(rc)) return status;
    Status recovered = RecoverSchema(state.folder, schema);
    if (!recovered.ok()) return recovered.code == kResourceBusy ? recovered : status;
  }
  state.attachments.push_back({schema, ++state.clock, 0});
  return Ok();
}

}  // namespace

Status RecoverAttached(SessionState& state, const std::vector<std::string>& schemas, bool& retry) {
  retry = false;
  for (const std::string& schema : schemas) {
    struct stat info {};
    if (::stat((SchemaPath(state.folder, schema) + "-journal").c_str(), &info) != 0) {
      continue;
    }
    Status status = RecoverSchema(state.folder, schema);
    if (!status.ok()) return status;
    retry = true;
  }
  return Ok();
}

Status Pin(SessionState& state, std::vector<std::string> schemas,
           std::vector<std::string>& pinned) {
  std::sort(schemas.begin(), schemas.end());
  schemas.erase(std::unique(schemas.begin(), schemas.end()), schemas.end());
  for (const std::string& schema : schemas) {
    Attachment* a = FindAttachment(state, schema);
    if (a == nullptr) {
      Status status = Attach(state, schema);
      if (!status.ok()) {
        Unpin(state, pinned);
        pinned.clear();
        return status;
      }
      a = FindAttachment(state, schema);
    }
    a->lastUse = ++state.clock;
    ++a->pins;
    pinned.push_back(schema);
  }
  return Ok();
}

}  // namespace oci::local
