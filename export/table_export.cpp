#include "export/table_export.h"

#include "db/db.h"
#include "db/message_watch.h"
#include "db/query.h"
#include "export/formats.h"
#include "export/manifest.h"
#include "export/names.h"
#include "export/output_file.h"
#include "export/parallel_run.h"
#include "export/read_back.h"
#include "export/table_writer.h"
#include "oci/codes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr std::uint16_t kNotInSelectList = oci::kOraNotInSelectList;
constexpr std::uint16_t kTruncated = oci::kOraTruncated;

// A large table can be stopped within a moment; asking for each row would cost a call a row.
constexpr std::int64_t kRowsBetweenCancelChecks = 256;

// Ranges for each session of a table read in ranges: the parts done join the table's file
// (a copy of their bytes) while the later ones are still read.
constexpr int kRangesPerReader = 4;

// No define buffer is larger than this, whatever size describe gives (a PostgreSQL
// char(10485760) says 40 MB): a longer value is read whole in pieces after its fetch, so
// memory follows the largest value, not the declared size. At this size the define's 16-bit
// return length still counts every byte placed.
constexpr std::int32_t kLargestBuffer = 1 << 16;

std::int32_t BufferLength(const ColumnInfo& column) {
  switch (column.dbType) {
    case oci::kTypeVarchar2:
    case oci::kTypeChar:
      if (column.dbSize <= 0 || column.dbSize >= kLargestBuffer) return kLargestBuffer;
      return column.dbSize + 1;
    case oci::kTypeNumber:
    case oci::kTypeRowid:
    case oci::kTypeDate:
      return 100;
    default:
      // LONG, and every other type in its text form, whose size describe does not know.
      return kLargestBuffer;
  }
}

// After a fetch that cut values: each cut value read whole. False when a piece could not be
// read, with the cursor's returnCode to report.
bool ReadWholeValues(DbCursor* cursor, ColumnInfo* columns, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    ColumnInfo& column = columns[i];
    if (column.fetchCode != kTruncated) continue;
    if (!DbFetchLong(cursor, i + 1, column.wholeValue)) return false;
    column.whole = true;
    // A cut value longer than 32767 bytes has the indicator -2, which the writers would take
    // for NULL; whole, it is an ordinary value.
    column.indicator = 0;
  }
  return true;
}

// " WHERE condition". A "--" on the condition's last line may open a comment that runs to the
// end of the statement and would take in the clause after it; a line end closes it. When the
// "--" is only inside a literal, the line end is harmless.
std::string WhereClause(const std::string& condition) {
  if (condition.empty()) return {};
  std::string clause = " WHERE " + condition;
  std::size_t lastLine = condition.find_last_of('\n');
  if (condition.find("--", lastLine == std::string::npos ? 0 : lastLine) != std::string::npos) {
    clause += '\n';
  }
  return clause;
}

// The row bar's range, once the table's rows are counted.
void SetRowRange(ExportJob& job) {
  if (!job.rowProgress) return;
  job.rowProgress->SetRange(0, job.rowCount);
  job.rowProgress->SetStep(1);
}

}  // namespace

NameRules SessionNameRules() {
  NameRules rules;
  rules.folding = DbFoldsToLowerCase() ? oci::NameFolding::Lower : oci::NameFolding::Upper;
  rules.dialect = DbSqlDialect();
  return rules;
}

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
  Query query("SELECT COUNT(*) FROM " + quotedTable + WhereClause(condition));
  if (!query.ok()) return 0;
  double count = 0;
  std::int16_t indicator = 0;
  query.Define(1, &count, sizeof(count), oci::kExtFloat, &indicator);
  if (query.Execute() && !query.Fetch()) {
    query.ReportUnlessEndOfRows();
    count = 0;
  }
  if (!query.ok() || !std::isfinite(count)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(count), 0.0, 2147483647.0));
}

std::int32_t DescribeTable(const std::string& quotedTable, std::vector<ColumnInfo>& columns) {
  columns.clear();
  Query query("SELECT * FROM " + quotedTable);
  for (std::int32_t position = 1; query.ok(); ++position) {
    ColumnInfo column;
    column.nameLength = 255;
    int failed = DbDescribe(query.cursor(), position, &column.dbSize, &column.dbType, column.name,
                            &column.nameLength, &column.displaySize, &column.precision,
                            &column.scale, &column.nullOk);
    if (failed != 0) {
      // The end of the select list ends the description; any other failure ends the table,
      // since no column may be used whose description failed.
      if (query.returnCode() != kNotInSelectList) DbReportError(query.cursor());
      break;
    }
    column.nameLength = std::clamp(column.nameLength, 0, 255);
    // The name as the driver gave it: a trailing blank is part of it ("C " beside "C").
    column.name[column.nameLength] = '\0';
    columns.push_back(std::move(column));
  }
  return static_cast<std::int32_t>(columns.size());
}

namespace {

std::string SelectFrom(const ExportJob& job, const std::string& source, const ColumnInfo* columns,
                       std::int32_t count, const NameRules& rules, const std::string& condition,
                       const std::string& ordering) {
  std::string select = "SELECT ";
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0) select += ',';
    std::string name = QuoteName(columns[i].name, rules);
    switch (columns[i].dbType) {
      case oci::kTypeRowid:
        select += "ROWIDTOCHAR(" + name + ")";
        break;
      case oci::kTypeDate:
        select += "TO_CHAR(" + name + ",'" + QuoteLiteralText(job.dateFormat) + "')";
        break;
      default:
        // The six types but these two are read as they are, and so is every other type:
        // the drivers hand each value over in its text form.
        select += name;
        break;
    }
  }
  select += " FROM " + source;
  select += WhereClause(condition);
  if (!ordering.empty()) select += " ORDER BY " + ordering;
  return select;
}

}  // namespace

std::string BuildSelect(const ExportJob& job, const std::string& quotedTable,
                        const ColumnInfo* columns, std::int32_t count, const NameRules& rules) {
  return SelectFrom(job, quotedTable, columns, count, rules, job.whereClause, job.orderByClause);
}

void DefineColumns(oci::OciArea* cursor, ColumnInfo* columns, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    ColumnInfo& column = columns[i];
    column.externalType = oci::kExtString;
    column.bufferLength = BufferLength(column);
    column.buffer.assign(static_cast<std::size_t>(column.bufferLength), '\0');
    column.whole = false;
    DbDefineEx(cursor, i + 1, column.buffer.data(), column.bufferLength, column.externalType,
               &column.indicator, &column.fetchedLength, &column.fetchCode);
    if (column.dbType == oci::kTypeAnyData) DbDefineValueType(cursor, i + 1, &column.valueType);
  }
}

namespace {

// One file of a table being written: closed when the next part begins, named only when the
// whole table has been written.
struct PartFile {
  OutputFile file;
  FileResult result;
  ReadBackDigest fetched;  // the rows the part should read back as, when the job verifies
};

// Reads a closed part back and compares it with the rows fetched into it; false when they
// differ, which has been reported.
bool VerifyPart(const ExportJob& job, PartFile& part, const ColumnInfo* columns,
                std::int32_t count) {
  if (job.beforeReadBack) job.beforeReadBack(part.file.temporaryPath());
  ReadBackDigest read;
  std::string failure;
  if (!ReadBackFile(job, part.file.temporaryPath(), columns, count, read, failure)) {
    DbShowMessage("Table '" + job.tableName + "': file '" + part.result.path +
                  "' does not read back: " + failure);
    return false;
  }
  if (read.rows() != part.fetched.rows() || read.Digest() != part.fetched.Digest()) {
    DbShowMessage("Table '" + job.tableName + "': file '" + part.result.path + "' reads back " +
                  std::to_string(read.rows()) + " rows that differ from the " +
                  std::to_string(part.fetched.rows()) + " rows fetched.");
    return false;
  }
  return true;
}

// Closes the part, reads it back when the job verifies, and records its size and digest.
bool FinishPart(const ExportJob& job, PartFile& part, const ColumnInfo* columns,
                std::int32_t count) {
  if (!part.file.Close()) {
    DbShowMessage(part.file.failure());
    return false;
  }
  part.result.bytes = part.file.out().fileSize();
  part.result.sha256 = part.file.out().digest();
  return !job.verify || VerifyPart(job, part, columns, count);
}

}  // namespace

TableResult WriteTableFile(ExportJob& job, const std::string& fileStem, const std::string& select,
                           const std::string& quotedTable, ColumnInfo* columns, std::int32_t count,
                           const NameRules& rules) {
  TableResult result;
  result.table = job.tableName;
  MessageWatch watch;
  result.path =
      PathInFolder(job.outputFolder, PatternFileName(job, fileStem, job.splits() ? 1 : 0));
  const FormatEntry* format = FindFormat(job.format());
  if (format == nullptr) {
    DbShowMessage("Table '" + job.tableName + "': no writer for output format " +
                  std::to_string(job.csvFormat) + ".");
    return result;
  }
  if (job.verify && !CanReadBack(job)) {
    DbShowMessage("Table '" + job.tableName + "': files of format " + format->name +
                  " cannot be read back to verify them.");
    return result;
  }
  const TableHead head{job, quotedTable, select, columns, count, rules};
  std::vector<std::unique_ptr<PartFile>> parts;
  std::unique_ptr<TableWriter> writer;
  // Each part is a whole file: its own writer gives it the head and, at its end, the tail.
  auto beginPart = [&]() -> OutputBuffer* {
    auto part = std::make_unique<PartFile>();
    part->result.part = job.splits() ? static_cast<std::int32_t>(parts.size()) + 1 : 0;
    std::string fileName = PatternFileName(job, fileStem, part->result.part);
    part->result.path = PathInFolder(job.outputFolder, fileName);
    if (!part->file.Open(job.outputFolder, fileName)) {
      DbShowMessage(part->file.failure());
      return nullptr;
    }
    OutputBuffer& out = part->file.out();
    out.Compress(job.compression);
    if (job.manifest) out.TakeDigest();
    writer = format->makeWriter();
    writer->Begin(head, out);
    parts.push_back(std::move(part));
    return &out;
  };
  OutputBuffer* out = beginPart();
  if (out == nullptr) return result;
  bool partsFailed = false;
  {
    Query query(select);
    if (!query.ok()) return result;
    DefineColumns(query.cursor(), columns, count);
    if (query.Execute()) {
      std::int64_t row = 0;
      bool fetched = false;
      bool anyWhole = false;  // the last row had values read whole
      for (;;) {
        fetched = query.Fetch();
        if (anyWhole) {
          for (std::int32_t i = 0; i < count; ++i) columns[i].whole = false;
          anyWhole = false;
        }
        if (!fetched) {
          // A value longer than its buffer is read whole; the row is then written as any other.
          if (query.returnCode() != kTruncated) break;
          if (!ReadWholeValues(query.cursor(), columns, count)) break;
          fetched = anyWhole = true;
        }
        // A part ends before a row that would go past a limit, never after the last row, so
        // that no part is empty.
        PartFile* part = parts.back().get();
        bool full =
            part->result.rows > 0 && ((job.splitRows > 0 && part->result.rows >= job.splitRows) ||
                                      (job.splitBytes > 0 && out->size() >= job.splitBytes));
        if (full) {
          writer->End(*out);
          if (!FinishPart(job, *part, columns, count) || (out = beginPart()) == nullptr) {
            partsFailed = true;
            break;
          }
          part = parts.back().get();
        }
        ++row;
        ++part->result.rows;
        if (row % 10 == 0 && job.rowStatusText) {
          job.rowStatusText->SetText(RowStatus(row, job.rowCount));
        }
        writer->Row(columns, count, *out);
        if (job.verify) part->fetched.AddFetchedRow(job, columns, count);
        if (job.rowProgress) job.rowProgress->StepIt();
        // The file is lost after a failed write or a value the writer could not write;
        // reading on would only take time.
        if (out->error() != 0 || watch.failed()) break;
        if (row % kRowsBetweenCancelChecks == 0 && job.cancel &&
            job.cancel->CancelledWithinTable()) {
          result.cancelled = true;
          break;
        }
      }
      // Only the end of the rows ends the loop quietly: a lost connection or a value that
      // could not be read whole is a failure like any other.
      if (!fetched) query.ReportUnlessEndOfRows();
      result.rows = row;
    }
  }
  if (!partsFailed) writer->End(*out);

  // A failed table leaves none of its parts: every part keeps its temporary name until all
  // are written and read back.
  if (watch.failed() || result.cancelled || partsFailed ||
      !FinishPart(job, *parts.back(), columns, count)) {
    for (auto& part : parts) part->file.Abandon();
    return result;
  }
  for (auto& part : parts) {
    if (part->file.Commit()) continue;
    DbShowMessage(part->file.failure());
    for (auto& other : parts) other->file.Abandon();
    return result;
  }
  for (auto& part : parts) {
    result.bytes += part->result.bytes;
    result.files.push_back(part->result);
  }
  result.ok = true;
  return result;
}

namespace {

struct RowsWritten {
  std::int64_t rows = 0;   // rows written
  bool cancelled = false;  // stopped between rows at the run's cancel check
};

// Every row of select through writer into out; a failure is reported.
RowsWritten WriteRows(ExportJob& job, const std::string& select, ColumnInfo* columns,
                      std::int32_t count, TableWriter& writer, OutputBuffer& out) {
  RowsWritten written;
  MessageWatch watch;
  Query query(select);
  if (!query.ok()) return written;
  DefineColumns(query.cursor(), columns, count);
  if (!query.Execute()) return written;
  std::int64_t row = 0;
  bool fetched = false;
  bool anyWhole = false;  // the last row had values read whole
  for (;;) {
    fetched = query.Fetch();
    if (anyWhole) {
      for (std::int32_t i = 0; i < count; ++i) columns[i].whole = false;
      anyWhole = false;
    }
    if (!fetched) {
      // A value longer than its buffer is read whole; the row is then written as any other.
      if (query.returnCode() != kTruncated) break;
      if (!ReadWholeValues(query.cursor(), columns, count)) break;
      fetched = anyWhole = true;
    }
    ++row;
    if (row % 10 == 0 && job.rowStatusText) {
      job.rowStatusText->SetText(RowStatus(row, job.rowCount));
    }
    writer.Row(columns, count, out);
    if (job.rowProgress) job.rowProgress->StepIt();
    // The file is lost after a failed write or a value the writer could not write;
    // reading on would only take time.
    if (out.error() != 0 || watch.failed()) break;
    if (row % kRowsBetweenCancelChecks == 0 && job.cancel && job.cancel->CancelledWithinTable()) {
      written.cancelled = true;
      break;
    }
  }
  // Only the end of the rows ends the loop quietly: a lost connection or a value that could
  // not be read whole is a failure like any other.
  if (!fetched) query.ReportUnlessEndOfRows();
  written.rows = row;
  return written;
}

// One range of a table read in ranges, into a part file of its own.
struct TableRange {
  std::string condition;  // the range, beside the user's condition
  OutputFile file;
  RowsWritten written;
  std::vector<std::string> messages;  // shown on the table's thread, in the ranges' order
  bool done = false;                  // under the queue's mutex
};

// The ranges in their order, taken one after another by the readers.
struct RangeQueue {
  std::vector<std::unique_ptr<TableRange>> ranges;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;  // the first range no reader has taken
  bool stop = false;     // the table has failed or was cancelled: no range is taken any more
  int forking = 0;       // readers still logging on from the table's session

  void Stop() {
    std::lock_guard lock(mutex);
    stop = true;
  }
};

// A session of its own on a thread of its own, reading one range after another.
struct RangeReader {
  DbConnection connection;
  std::vector<ColumnInfo> columns;  // the reader's own fetch buffers
  std::thread thread;
};

// What every range of the table shares.
struct RangeWork {
  const ExportJob& job;
  const FormatEntry& format;
  const std::string& fileName;
  const std::string& quotedTable;
  std::int32_t count;
  const NameRules& rules;
};

// One range into its part, with the calling thread's connection in scope.
void ReadRange(TableRange& range, ColumnInfo* columns, const RangeWork& work) {
  if (!range.file.Open(work.job.outputFolder, work.fileName)) {
    DbShowMessage(range.file.failure());
    return;
  }
  ExportJob rangeJob = work.job;
  // A line comment ending the user's condition ends with its line.
  rangeJob.whereClause = work.job.whereClause.empty()
                             ? range.condition
                             : "(" + work.job.whereClause + "\n) AND " + range.condition;
  std::string select = BuildSelect(rangeJob, work.quotedTable, columns, work.count, work.rules);
  std::unique_ptr<TableWriter> writer = work.format.makeWriter();
  const TableHead head{rangeJob, work.quotedTable, select, columns, work.count, work.rules};
  // The head goes into the table's file alone; the writer only learns the table here.
  OutputBuffer discarded;
  writer->Begin(head, discarded);
  range.written = WriteRows(rangeJob, select, columns, work.count, *writer, range.file.out());
}

// Takes the next range and reads it on the calling thread, whose connection is in scope.
// The messages are kept for the range from keep, or stay shown where keep is null. False
// when no range is left or the table has stopped.
bool ReadNextRange(RangeQueue& queue, const RangeWork& work, ColumnInfo* columns,
                   DbConnection* keep) {
  TableRange* range = nullptr;
  {
    std::lock_guard lock(queue.mutex);
    if (queue.stop || queue.next == queue.ranges.size()) return false;
    range = queue.ranges[queue.next++].get();
  }
  MessageWatch watch;
  ReadRange(*range, columns, work);
  const bool stopped = watch.failed() || range->written.cancelled;
  std::lock_guard lock(queue.mutex);
  if (keep != nullptr) range->messages = keep->TakeMessages();
  range->done = true;
  queue.stop = queue.stop || stopped;
  queue.changed.notify_all();
  return true;
}

// A reader's thread: its logon, made beside the other readers' (a logon costs the server
// some milliseconds), then ranges until none is left or the table stops. A reader that gets
// no session (a server's connection limit, say) reads nothing, and the table's own session
// and the other readers read its share.
void ReadRanges(RangeReader& reader, DbConnection* table, RangeQueue& queue,
                const RangeWork& work) {
  DbConnectionScope scope(reader.connection);
  const bool forked = reader.connection.Fork(table);
  {
    std::lock_guard lock(queue.mutex);
    --queue.forking;
    queue.changed.notify_all();
  }
  if (!forked) return;
  while (ReadNextRange(queue, work, reader.columns.data(), &reader.connection)) {
  }
}

}  // namespace

namespace {

// The table's file from ranges read at once by the table's own session and readerCount
// more, each range into a part of its own, joined in their order between the head and the
// tail: the file that one select writes. There are more ranges than sessions, so that the
// parts done join the file while the later ones are still read.
TableResult WriteSplitTableFile(ExportJob& job, const std::string& fileName,
                                const std::string& select, const std::string& quotedTable,
                                ColumnInfo* columns, std::int32_t count, const NameRules& rules,
                                const std::vector<std::string>& conditions, int readerCount) {
  TableResult result;
  MessageWatch watch;
  result.path = PathInFolder(job.outputFolder, fileName);
  const FormatEntry* format = FindFormat(job.format());
  if (format == nullptr) return result;
  OutputFile file;
  if (!file.Open(job.outputFolder, fileName)) {
    DbShowMessage(file.failure());
    return result;
  }
  RangeQueue queue;
  for (const std::string& condition : conditions) {
    queue.ranges.push_back(std::make_unique<TableRange>());
    queue.ranges.back()->condition = condition;
  }
  const RangeWork work{job, *format, fileName, quotedTable, count, rules};
  DbConnection* table = DbCurrentConnection();  // idle while the readers fork it
  queue.forking = readerCount;
  std::vector<std::unique_ptr<RangeReader>> readers;
  for (int i = 0; i < readerCount; ++i) {
    readers.push_back(std::make_unique<RangeReader>());
    RangeReader& reader = *readers.back();
    reader.columns.assign(columns, columns + count);
    reader.thread =
        std::thread([&reader, table, &queue, &work] { ReadRanges(reader, table, queue, work); });
  }

  // The head gives the count, which the table's session makes while the readers read, once
  // none is forking it any more.
  {
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.forking == 0; });
  }
  job.rowCount = CountTableRows(quotedTable, job.whereClause);
  SetRowRange(job);
  if (watch.failed()) queue.Stop();

  OutputBuffer& out = file.out();
  std::unique_ptr<TableWriter> writer = format->makeWriter();
  const TableHead head{job, quotedTable, select, columns, count, rules};
  writer->Begin(head, out);
  std::vector<ColumnInfo> own(columns, columns + count);  // the table's session's buffers
  for (std::size_t i = 0; i < queue.ranges.size(); ++i) {
    TableRange& range = *queue.ranges[i];
    {
      std::unique_lock lock(queue.mutex);
      // Until its turn's range is read, the table's session reads one of those left, once
      // no reader is forking it any more.
      while (!range.done && !(queue.stop && i >= queue.next)) {
        if (queue.forking == 0 && !queue.stop && queue.next < queue.ranges.size()) {
          lock.unlock();
          ReadNextRange(queue, work, own.data(), nullptr);
          lock.lock();
        } else {
          queue.changed.wait(lock);
        }
      }
      if (!range.done) break;  // the table stopped before any session took it
    }
    // Once a range has failed the table, the others' failures (the same lost server, as a
    // rule) would only repeat it.
    if (!watch.failed()) {
      for (const std::string& text : range.messages) DbShowMessage(text);
    }
    result.rows += range.written.rows;
    result.cancelled = result.cancelled || range.written.cancelled;
    if (!watch.failed() && !result.cancelled && !range.file.AppendTo(file) &&
        !range.file.failure().empty()) {
      DbShowMessage(range.file.failure());
    }
    range.file.Abandon();
    if (watch.failed() || result.cancelled) break;
  }
  queue.Stop();
  for (auto& reader : readers) reader->thread.join();
  readers.clear();
  queue.ranges.clear();  // every part removed, also after a failure
  writer->End(out);
  if (watch.failed() || result.cancelled) {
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

}  // namespace

namespace {

// The query as a table of the statements: in parentheses with a name, which PostgreSQL wants,
// and a line end before the parenthesis, which a "--" comment at its end cannot take in. A
// ";" after it would end the statement early.
std::string QuerySource(std::string sql) {
  while (!sql.empty() &&
         (sql.back() == ';' || std::isspace(static_cast<unsigned char>(sql.back()))))
    sql.pop_back();
  return "(" + sql + "\n) q";
}

}  // namespace

TableResult ExportTable(ExportJob& job) {
  // Taken before anything can fail, so that a table's file name does not depend on whether
  // an earlier table of the run was written.
  return ExportClaimedTable(job, ClaimTableFileStem(job));
}

TableResult ExportClaimedTable(ExportJob& job, const std::string& fileStem) {
  MessageWatch watch;
  NameRules rules = SessionNameRules();
  const bool isQuery = !job.querySql.empty();
  // A query's rows go into the table of its name; the statements read them from the query.
  std::string quotedTable =
      isQuery ? QuoteName(job.tableName, rules) : QuoteTableName(job.tableName, rules);
  std::string source = isQuery ? QuerySource(job.querySql) : quotedTable;
  // The script is run back into a database like the one it came from, unless it is for another.
  job.sqlDialect = job.target.value_or(rules.dialect);
  TableResult result;
  result.table = job.tableName;
  if (fileStem.empty()) {
    DbShowMessage("Table '" + job.tableName + "': the file name pattern '" + job.fileNamePattern +
                  "' gives it the file of another table; put {table} in it.");
    return result;
  }
  result.path =
      PathInFolder(job.outputFolder, PatternFileName(job, fileStem, job.splits() ? 1 : 0));

  // A large table is read in ranges by several sessions at once, where the order of its rows
  // is a plain scan's, which the ranges follow. A condition may lead the database to an index
  // instead, whose order no range follows: such a table is read in one piece. So is one whose
  // bytes must pass the writer's own hands: split by size, compressed, digested or read back.
  // The driver judges from the table's size whether more sessions pay, so that the count,
  // a scan of its own, is made while the ranges are read.
  const bool oneStream =
      job.splits() || job.compression != Compression::None || job.manifest || job.verify;
  std::vector<std::string> ranges;
  const bool inRanges = job.pieces > 1 && !isQuery && !oneStream && job.orderByClause.empty() &&
                        job.whereClause.empty() &&
                        DbTableRanges(quotedTable.c_str(), job.pieces * kRangesPerReader, ranges) &&
                        ranges.size() > 1;

  // A query is exported as it stands: the run's row condition and ordering are the tables'.
  const std::string condition = isQuery ? std::string() : job.whereClause;
  if (!inRanges) {
    job.rowCount = CountTableRows(source, condition);
    SetRowRange(job);
    if (watch.failed()) return result;
  }

  std::vector<ColumnInfo> columns;
  std::int32_t count = DescribeTable(source, columns);
  if (watch.failed()) return result;
  if (count == 0) {
    DbShowMessage("Table '" + job.tableName + "' has no columns to export.");
    return result;
  }
  // TO_CHAR with an empty model gives NULL: the file would hold no date at all.
  bool hasDates =
      std::any_of(columns.begin(), columns.begin() + count,
                  [](const ColumnInfo& column) { return column.dbType == oci::kTypeDate; });
  if (hasDates && job.dateFormat.empty()) {
    DbShowMessage("Table '" + job.tableName +
                  "' has DATE columns and the date format is empty: no date could be written.");
    return result;
  }
  std::string select = SelectFrom(job, source, columns.data(), count, rules, condition,
                                  isQuery ? std::string() : job.orderByClause);
  if (inRanges) {
    // The table's own session reads too: a run of N jobs keeps to N sessions.
    const int readers = std::min<int>(job.pieces, static_cast<int>(ranges.size())) - 1;
    TableResult split =
        WriteSplitTableFile(job, PatternFileName(job, fileStem, 0), select, quotedTable,
                            columns.data(), count, rules, ranges, readers);
    split.table = job.tableName;
    return split;
  }
  return WriteTableFile(job, fileStem, select, quotedTable, columns.data(), count, rules);
}

ExportRun ExportTables(ExportJob& job, CancelCheck* cancel, const TableEvents& events) {
  ExportRun run;
  const std::time_t started = std::time(nullptr);
  // Queries are read on the caller's logon, one after another, as is every table of a job
  // that asks for no jobs, or of a database that gives no second session.
  if (job.jobs < 1 || !job.queries.empty() || !ExportTablesAtOnce(job, cancel, events, run)) {
    job.cancel = cancel;
    const auto tables = static_cast<std::int32_t>(job.tableNames.size());
    for (std::int32_t i = 0; i < job.tableCount(); ++i) {
      if (cancel && cancel->Cancelled()) {
        run.cancelled = true;
        break;
      }
      if (i < tables) {
        job.tableName = job.tableNames[static_cast<std::size_t>(i)];
        job.querySql.clear();
      } else {
        const NamedQuery& query = job.queries[static_cast<std::size_t>(i - tables)];
        job.tableName = query.name;
        job.querySql = query.sql;
      }
      if (events.starting) events.starting(i);
      auto begun = std::chrono::steady_clock::now();
      TableResult result = ExportTable(job);
      result.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
      if (!result.ok) ++run.failed;
      if (result.cancelled) run.cancelled = true;
      run.tables.push_back(result);
      if (events.done) events.done(i, run.tables.back());
      if (run.cancelled) break;
    }
    job.cancel = nullptr;
    job.querySql.clear();
  }
  // A manifest that cannot be written has been reported, which fails the run.
  if (job.manifest && !run.cancelled) WriteManifest(job, run, started);
  return run;
}
