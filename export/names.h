// How names reach the statements, the scripts and the file system: identifiers quoted when
// they are not plain, literals with their apostrophes doubled, file names that stay in their
// folder.
#pragma once

#include "export/export_job.h"
#include "oci/oci.h"

#include <string>
#include <string_view>

// What makes a name mean itself without quotes in the session's SQL; the driver says both.
struct NameRules {
  oci::NameFolding folding = oci::NameFolding::Upper;  // the case bare names are folded to
  oci::SqlDialect dialect = oci::SqlDialect::Oracle;   // whose keywords a bare name must avoid
};

// An ASCII letter, then ASCII letters, digits or "_", all letters in the case the database
// folds bare names to, and no keyword of the dialect: such a name means itself without quotes.
bool IsPlainName(std::string_view name, const NameRules& rules);

// The name bare when it is plain, else in double quotes with inner double quotes doubled and
// every other byte as it is.
std::string QuoteName(std::string_view name, const NameRules& rules);

// A schema and a table, each the exact name the database holds.
struct TableNameParts {
  std::string schema;  // empty when the name has no schema
  std::string table;
};

// "SCHEMA.TABLE" as ExportJob holds it: a part is written in double quotes, inner ones
// doubled, only when it holds a "." or starts with a double quote, so that
// SplitTableName finds the parts again and ordinary names read as they always did.
std::string JoinTableName(std::string_view schema, std::string_view table);
TableNameParts SplitTableName(std::string_view tableName);

// The table that a JoinTableName text names, each part quoted as QuoteName does.
std::string QuoteTableName(std::string_view tableName, const NameRules& rules);

// Text between apostrophes of a SQL literal: each apostrophe doubled.
std::string QuoteLiteralText(std::string_view text);

// Path separators, control characters and the bytes Windows cannot hold in a file name
// become "_", so that the file always lands in its folder.
std::string SafeFileName(std::string_view name);

// The job's table without its schema, made safe, with its format's extension (".SQL").
std::string TableFileName(const ExportJob& job);

// TableFileName, unless another table of the job has it (letter case aside, since many file
// systems ignore it): then with "_2", "_3" ... before the extension, the first such name that
// no other table has. Recorded in job.fileNameOwners, so that no table of a run writes over
// another's file, and the same table always gets the same name.
std::string ClaimTableFileName(ExportJob& job);
