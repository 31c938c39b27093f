#include "export/parallel_run.h"

#include "db/db.h"
#include "export/names.h"
#include "export/output_file.h"
#include "oci/codes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How often the caller's cancel check is asked while the tables run.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

// The workers' cancel check: set on the caller's thread, read between rows.
class StopFlag : public CancelCheck {
 public:
  bool Cancelled() override { return stop.load(std::memory_order_relaxed); }
  bool CancelledWithinTable() override { return stop.load(std::memory_order_relaxed); }
  std::atomic<bool> stop{false};
};

// One table on its worker: what the worker needs, and what it leaves for the caller.
struct TableTask {
  ExportJob job;                             // the worker's copy, without the display
  std::string fileName;                      // its stem, claimed in the job's order
  // The table's session; null once done, and for a run's only table, which is read on the
  // run's session itself, as no other table's session will be forked from it.
  std::unique_ptr<DbConnection> connection;
  std::thread thread;
  TableResult result;
  std::vector<std::string> messages;  // to be shown in the table's turn
  bool done = false;                  // under the run's mutex
};

struct Sync {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t finished = 0;  // workers done, told of or not
};

// On the table's own thread, which logs on beside the others' (a logon costs the server some
// milliseconds) from the run's session, idle but for these forks.
void RunTask(TableTask& task, DbConnection& leader, Sync& sync) {
  {
    DbConnection& session = task.connection ? *task.connection : leader;
    DbConnectionScope scope(session);
    if (!task.connection || task.connection->Fork(&leader)) {
      auto begun = std::chrono::steady_clock::now();
      task.result = ExportClaimedTable(task.job, task.fileName);
      task.result.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    } else {
      const ExportJob& job = task.job;
      task.result.path =
          PathInFolder(job.outputFolder, PatternFileName(job, task.fileName, job.splits() ? 1 : 0));
    }
    task.messages = session.TakeMessages();
  }
  task.connection.reset();  // logged off here, beside the others
  std::lock_guard lock(sync.mutex);
  task.done = true;
  ++sync.finished;
  sync.changed.notify_one();
}

}  // namespace

bool ExportTablesAtOnce(ExportJob& job, CancelCheck* cancel, const TableEvents& events,
                        ExportRun& run) {
  // The run's own session holds the snapshot, so that the caller's logon is left as it was
  // and the snapshot ends with the run.
  DbConnection leader;
  if (!leader.Fork()) {
    if (leader.LogonArea()->returnCode != oci::kOraUnimplemented) return false;
    // One table read alone is neither hurried nor made inconsistent by that.
    if (events.note && job.tableNames.size() > 1)
      events.note("The database gives no second session: tables are read one by one.");
    return false;
  }
  {
    DbConnectionScope scope(leader);
    if (!DbBeginSnapshot() && events.note) {
      events.note("The database gives no snapshot for the run (" + DbErrorText(leader.LogonArea()) +
                  "): a change committed during the run may show in some tables and not others.");
    }
  }

  const std::size_t count = job.tableNames.size();
  {
    // The run's session reads a table of each schema before any worker logs on: in the local
    // database that is what holds a schema at the snapshot's state for the workers.
    DbConnectionScope scope(leader);
    std::set<std::string> schemas;
    std::vector<std::string> unused;
    for (const std::string& table : job.tableNames) {
      if (!schemas.insert(SplitTableName(table).schema).second) continue;
      DbTableRanges(QuoteTableName(table, SessionNameRules()).c_str(), 1, unused);
    }
  }
  // The sessions go to tables first; what is left over splits a large table in ranges.
  std::int32_t pieces = std::max<std::int32_t>(
      1, job.jobs / std::max<std::int32_t>(1, std::min<std::int32_t>(job.jobs, job.tableCount())));
  std::vector<std::unique_ptr<TableTask>> tasks(count);
  Sync sync;
  StopFlag stop;
  std::size_t started = 0;
  std::size_t launched = 0;  // workers started
  bool stopping = false;
  auto running = [&] {
    std::lock_guard lock(sync.mutex);
    return launched - sync.finished;
  };
  for (std::size_t told = 0; told < count;) {
    while (!stopping && running() < static_cast<std::size_t>(job.jobs) && started < count) {
      if (cancel && cancel->Cancelled()) {
        stopping = true;
        break;
      }
      auto task = std::make_unique<TableTask>();
      job.tableName = job.tableNames[started];
      task->fileName = ClaimTableFileStem(job);
      task->job = job;
      task->job.tableNames.clear();
      task->job.fileNameOwners.clear();
      task->job.rowProgress = nullptr;
      task->job.rowStatusText = nullptr;
      task->job.cancel = &stop;
      task->job.pieces = pieces;
      if (count > 1) task->connection = std::make_unique<DbConnection>();
      TableTask& mine = *task;
      task->thread = std::thread([&mine, &leader, &sync] { RunTask(mine, leader, sync); });
      ++launched;
      tasks[started++] = std::move(task);
    }

    // The next table in the job's order is told of once it is done; a worker done before
    // its turn makes room for the next table meanwhile.
    TableTask* next = told < started ? tasks[told].get() : nullptr;
    if (next == nullptr) break;  // stopped before it began
    if (cancel && !stop.stop && cancel->CancelledWithinTable()) {
      stop.stop = true;
      stopping = true;
    }
    {
      std::unique_lock lock(sync.mutex);
      std::size_t finished = sync.finished;
      sync.changed.wait_for(lock, kCancelPoll,
                            [&] { return next->done || sync.finished != finished; });
      if (!next->done) continue;
    }
    if (next->thread.joinable()) next->thread.join();
    for (const std::string& text : next->messages) DbShowMessage(text);
    job.tableName = job.tableNames[told];
    job.rowCount = next->job.rowCount;
    job.sqlDialect = next->job.sqlDialect;
    if (events.starting) events.starting(static_cast<std::int32_t>(told));
    if (!next->result.ok) ++run.failed;
    if (next->result.cancelled) run.cancelled = true;
    run.tables.push_back(next->result);
    if (events.done) events.done(static_cast<std::int32_t>(told), run.tables.back());
    ++told;
  }
  if (stopping) run.cancelled = true;
  return true;
}
