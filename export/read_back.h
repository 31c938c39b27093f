// --verify: a written file read back in its format and compared, row by row, with what was
// fetched. Both sides go into a digest of rows, so memory does not grow with the table.
#pragma once

#include "export/compression.h"
#include "export/export_job.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ReadBackDigest {
 public:
  // The row just fetched, each value as a reader of the job's format gets it back: a format
  // that loses something by design (the classic CSV's trailing blanks, NULL as nothing)
  // loses it here too, and nothing else.
  void AddFetchedRow(const ExportJob& job, const ColumnInfo* columns, std::int32_t count);
  // One value of a row read back; nullopt for NULL.
  void AddValue(const std::optional<std::string>& value);
  void EndRow();

  std::int64_t rows() const { return rowCount; }
  // The digest of every row added; no row may follow.
  const std::string& Digest();

 private:
  Sha256 hash;
  std::int64_t rowCount = 0;
  std::string digestText;
};

// Whether ReadBackFile knows the job's format.
bool CanReadBack(const ExportJob& job);

// Reads the file at path (decompressing it as the job compresses), parses it in the job's
// format and adds its rows to digest. False with failure set when it cannot be read or parsed.
bool ReadBackFile(const ExportJob& job, const std::string& path, const ColumnInfo* columns,
                  std::int32_t count, ReadBackDigest& digest, std::string& failure);
