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

// A name the source holds in the case it folds bare names to, made of ASCII letters, digits
// and "_" (one that its DDL spelled bare, as most are), in the case to folds to, so that a
// script for another database names what the same DDL made there; any other name as it is.
std::string RefoldName(std::string_view name, oci::NameFolding from, oci::NameFolding to);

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

// The name of a file of the job's table whose {table} is stem: the job's pattern (default
// "{table}{ext}") with {schema}, {table}, {part} and {ext} filled in, then the compression's
// extension. part is 0 for a table written whole, whose {part} is 1; when the job splits tables and
// the pattern has no {part}, "_{part}" goes before its {ext}, or at its end. The whole name is
// made safe and is never "." or "..": it always names a file in the output folder.
std::string PatternFileName(const ExportJob& job, std::string_view stem, std::int32_t part);

// The job's table's {table} for its file names: the table without its schema, made safe,
// unless another table of the job has the file name it gives (letter case aside, since many
// file systems ignore it): then with "_2", "_3" ... after it, the first that no other table
// has. Recorded in job.fileNameOwners, so that no table of a run writes over another's file,
// and the same table always gets the same name. Empty when the pattern gives every table the
// same name.
std::string ClaimTableFileStem(ExportJob& job);

// The file name (the first part's, when the job splits) that ClaimTableFileStem claims.
std::string ClaimTableFileName(ExportJob& job);

// A name as a person types it on a command line or in a job file: in double quotes it is
// exactly what they hold (inner quotes doubled), bare it is folded to the database's case.
std::string FoldTypedName(std::string_view typed, oci::NameFolding folding);
// The spelling of an exact name that FoldTypedName reads back as that name: bare when folding
// leaves it as it is, else in double quotes.
std::string TypedName(std::string_view exact, oci::NameFolding folding);
