#include "oci/local/rowid_ranges.h"

#include "oci/codes.h"

#include <strings.h>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace oci::local {

namespace {

// The first of SQLite's names for the rowid that no column of the table has taken; "" when
// the columns take them all (or the table cannot be described, which the min/max reports).
std::string RowidName(Session& session, std::string_view table) {
  std::vector<ColumnDescription> columns;
  std::unique_ptr<Statement> statement;
  if (!session.Prepare("SELECT * FROM " + std::string(table), statement).ok() ||
      !statement->Describe(columns).ok()) {
    return "rowid";
  }
  for (const char* name : {"rowid", "_rowid_", "oid"}) {
    bool taken = std::any_of(columns.begin(), columns.end(), [&](const ColumnDescription& c) {
      return ::strcasecmp(c.name.c_str(), name) == 0;
    });
    if (!taken) return name;
  }
  return {};
}

}  // namespace

Status RowidRanges(Session& session, std::string_view table, int pieces,
                   std::vector<std::string>& conditions) {
  conditions.assign(1, "");
  // A column named rowid hides the rowid: its values say nothing of the table's order.
  const std::string rowid = RowidName(session, table);
  if (rowid.empty()) return Ok();
  // Apart, each is one step down the table's b-tree; together they read the whole table.
  std::string sql = "SELECT (SELECT min(" + rowid + ") FROM " + std::string(table) +
                    "), (SELECT max(" + rowid + ") FROM " + std::string(table) + ")";
  std::unique_ptr<Statement> statement;
  Status status = session.Prepare(sql, statement);
  if (status.code == kOraInvalidIdentifier) return Ok();
  if (status.ok()) status = statement->Execute();
  if (status.ok()) status = statement->Fetch();
  if (!status.ok()) return status;
  Field least = statement->Column(0);
  Field greatest = statement->Column(1);
  if (least.isNull || greatest.isNull) return Ok();
  long long low = std::strtoll(std::string(least.data, least.size).c_str(), nullptr, 10);
  long long high = std::strtoll(std::string(greatest.data, greatest.size).c_str(), nullptr, 10);
  // The span in unsigned arithmetic: rowids may run from below zero to near its limit.
  unsigned long long span =
      static_cast<unsigned long long>(high) - static_cast<unsigned long long>(low);
  unsigned long long count =
      std::min<unsigned long long>(static_cast<unsigned long long>(pieces), span);
  if (pieces <= 1 || count <= 1 || span < kRowidsWorthSplitting - 1) return Ok();
  conditions.clear();
  auto bound = [&](unsigned long long i) {
    return std::to_string(static_cast<long long>(static_cast<unsigned long long>(low) +
                                                 span / count * i + span % count * i / count));
  };
  for (unsigned long long i = 0; i < count; ++i) {
    std::string condition;
    if (i > 0) condition = rowid + " >= " + bound(i);
    if (i > 0 && i + 1 < count) condition += " AND ";
    if (i + 1 < count) condition += rowid + " < " + bound(i + 1);
    conditions.push_back(std::move(condition));
  }
  return Ok();
}

}  // namespace oci::local
