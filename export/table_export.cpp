#include "export/table_export.h"

#include "db/db.h"
#include "export/csv_writer.h"
#include "export/names.h"
#include "export/output_file.h"
#include "export/sql_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint16_t kEndOfRows = 1403;
constexpr std::uint16_t kNotInSelectList = 1007;

// A text value larger than this is cut, and the fetch then reports the truncation: a size
// that a driver reports as unlimited must not become one allocation per column.
constexpr std::int32_t kLargestBuffer = 1 << 20;
// Types outside the six are read in their text form, whose size describe does not know.
constexpr std::int32_t kOtherTypeBuffer = 1 << 16;

std::int32_t BufferLength(const ColumnInfo& column) {
  switch (column.dbType) {
    case 1:
    case 96:
      if (column.dbSize <= 0 || column.dbSize >= kLargestBuffer) return kLargestBuffer;
      return column.dbSize + 1;
    case 2:
    case 11:
    case 12:
      return 100;
    case 8:
      return 60000;
    default:
      if (column.dbSize >= kLargestBuffer) return kLargestBuffer;
      return std::max(column.dbSize + 1, kOtherTypeBuffer);
  }
}

oci::NameFolding CurrentFolding() {
  return DbFoldsToLowerCase() ? oci::NameFolding::Lower : oci::NameFolding::Upper;
}

}  // namespace

std::string RowStatus(std::int64_t row, std::int32_t rowCount) {
  // More rows than counted (rows added meanwhile) go past 100; with a count of 0 there is no
  // share to show, so the line says all are done.
  double percent = rowCount > 0 ? static_cast<double>(row) / rowCount * 100.0 : 100.0;
  char text[96];
  std::snprintf(text, sizeof(text), "Exporting row %ld of %ld rows  ->  %3.0f%%",
                static_cast<long>(row), static_cast<long>(rowCount), percent);
  return text;
}

std::int32_t CountTableRows(const std::string& quotedTable, const std::string& condition) {
  std::string statement = "SELECT COUNT(*) FROM " + quotedTable;
  if (!condition.empty()) statement += " WHERE " + condition;

  std::uint64_t before = DbMessageCount();
  DbCursor cursor{};
  DbOpenCursor(&cursor);
  if (DbMessageCount() != before) return 0;
  double count = 0;
  std::int16_t indicator = 0;
  DbParse(&cursor, statement.c_str());
  DbDefine(&cursor, 1, &count, sizeof(count), oci::kExtFloat, &indicator);
  if (DbMessageCount() == before) {
    if (!DbExecute(&cursor, false)) {
      DbReportError(&cursor);
    } else if (!DbFetch(&cursor)) {
      if (cursor.returnCode != kEndOfRows) DbReportError(&cursor);
      count = 0;
    }
  }
  DbCloseCursor(&cursor);
  if (DbMessageCount() != before || !std::isfinite(count)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(count), 0.0, 2147483647.0));
}

std::int32_t DescribeTable(const std::string& quotedTable, std::vector<ColumnInfo>& columns) {
  std::string statement = "SELECT * FROM " + quotedTable;
  columns.clear();

  std::uint64_t before = DbMessageCount();
  DbCursor cursor{};
  DbOpenCursor(&cursor);
  if (DbMessageCount() != before) return 0;
  DbParse(&cursor, statement.c_str());
  for (std::int32_t position = 1; DbMessageCount() == before; ++position) {
    ColumnInfo column;
    column.nameLength = 255;
    int failed = DbDescribe(&cursor, position, &column.dbSize, &column.dbType, column.name,
                            &column.nameLength, &column.displaySize, &column.precision,
                            &column.scale, &column.nullOk);
    if (failed != 0) {
      // The end of the select list ends the description; any other failure ends the table,
      // since no column may be used whose description failed.
      if (cursor.returnCode != kNotInSelectList) DbReportError(&cursor);
      break;
    }
    column.nameLength = std::clamp(column.nameLength, 0, 255);
    column.name[column.nameLength] = '\0';
    TrimTrailingBlanks(column.name);
    column.nameLength = static_cast<std::int32_t>(std::strlen(column.name));
    columns.push_back(std::move(column));
  }
  DbCloseCursor(&cursor);
  return static_cast<std::int32_t>(columns.size());
}

std::string BuildSelect(const ExportJob& job, const std::string& quotedTable,
                        const ColumnInfo* columns, std::int32_t count, oci::NameFolding folding) {
  std::string select = "SELECT ";
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0) select += ',';
    std::string name = QuoteName(columns[i].name, folding);
    switch (columns[i].dbType) {
      case 11:
        select += "ROWIDTOCHAR(" + name + ")";
        break;
      case 12:
        select += "TO_CHAR(" + name + ",'" + QuoteLiteralText(job.dateFormat) + "')";
        break;
      default:
        // The six types but these two are read as they are, and so is every other type:
        // the drivers hand each value over in its text form.
        select += name;
        break;
    }
  }
  select += " FROM " + quotedTable;
  if (!job.whereClause.empty()) select += " WHERE " + job.whereClause;
  if (!job.orderByClause.empty()) select += " ORDER BY " + job.orderByClause;
  return select;
}

void DefineColumns(oci::OciArea* cursor, ColumnInfo* columns, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    ColumnInfo& column = columns[i];
    column.externalType = oci::kExtString;
    column.bufferLength = BufferLength(column);
    column.buffer.assign(static_cast<std::size_t>(column.bufferLength), '\0');
    DbDefine(cursor, i + 1, column.buffer.data(), column.bufferLength, column.externalType,
             &column.indicator);
  }
}

TableResult WriteTableFile(ExportJob& job, const std::string& select,
                           const std::string& quotedTable, ColumnInfo* columns, std::int32_t count,
                           oci::NameFolding folding) {
  TableResult result;
  std::uint64_t before = DbMessageCount();
  bool csv = job.csvFormat != 0;

  OutputFile file;
  std::string fileName = TableFileName(job);
  result.path = PathInFolder(job.outputFolder, fileName);
  if (!file.Open(job.outputFolder, fileName)) {
    DbShowMessage(file.failure());
    return result;
  }
  OutputBuffer& out = file.out();
  if (!csv) {
    WriteSqlHeader(job, quotedTable, select, out);
    if (job.deleteFirst) WriteDeleteBlock(job, quotedTable, out);
  }

  DbCursor cursor{};
  DbOpenCursor(&cursor);
  if (DbMessageCount() != before) return result;
  DbParse(&cursor, select.c_str());
  DefineColumns(&cursor, columns, count);
  if (DbMessageCount() == before && !DbExecute(&cursor, false)) DbReportError(&cursor);
  if (DbMessageCount() == before) {
    std::string insertHead;
    if (csv) {
      WriteCsvHeader(job, columns, count, out);
    } else {
      WriteInsertComment(out);
      insertHead = BuildInsertHead(quotedTable, columns, count, folding, job.sqlDialect);
    }
    std::int64_t row = 0;
    bool fetched = false;
    while ((fetched = DbFetch(&cursor))) {
      ++row;
      if (row % 10 == 0 && job.rowStatusText) {
        job.rowStatusText->SetText(RowStatus(row, job.rowCount));
      }
      if (csv) {
        WriteCsvRow(job, columns, count, out);
      } else {
        WriteInsert(job, insertHead, columns, count, out);
      }
      if (job.rowProgress) job.rowProgress->StepIt();
      // The file is lost after a failed write; reading on would only take time.
      if (out.error() != 0) break;
    }
    // Only the end of the rows ends the loop quietly: a cut value or a lost connection is
    // a failure like any other.
    if (!fetched && cursor.returnCode != kEndOfRows) DbReportError(&cursor);
    result.rows = row;
  }
  DbCloseCursor(&cursor);
  if (!csv && job.addCommit) WriteCommitBlock(out);

  if (DbMessageCount() != before) {
    file.Abandon();
    return result;
  }
  if (!file.Commit()) {
    DbShowMessage(file.failure());
    return result;
  }
  result.bytes = out.size();
  result.ok = true;
  return result;
}

TableResult ExportTable(ExportJob& job) {
  std::uint64_t before = DbMessageCount();
  oci::NameFolding folding = CurrentFolding();
  std::string quotedTable = QuoteTableName(job.tableName, folding);
  // The script is run back into a database like the one it came from.
  job.sqlDialect = DbSqlDialect();

  job.rowCount = CountTableRows(quotedTable, job.whereClause);
  if (job.rowProgress) {
    job.rowProgress->SetRange(0, job.rowCount);
    job.rowProgress->SetStep(1);
  }
  TableResult result;
  result.path = PathInFolder(job.outputFolder, TableFileName(job));
  if (DbMessageCount() != before) return result;

  std::vector<ColumnInfo> columns;
  std::int32_t count = DescribeTable(quotedTable, columns);
  if (DbMessageCount() != before) return result;
  if (count == 0) {
    DbShowMessage("Table '" + job.tableName + "' has no columns to export.");
    return result;
  }
  std::string select = BuildSelect(job, quotedTable, columns.data(), count, folding);
  return WriteTableFile(job, select, quotedTable, columns.data(), count, folding);
}
