// Several tables of a run at once: each in a session of its own on a thread of its own, all
// in the snapshot of one session of the run.
#pragma once

#include "export/table_export.h"

// Runs the job's tables up to job.jobs at once into run. False, with nothing done, where the
// database gives no second session: the caller then reads them one by one.
bool ExportTablesAtOnce(ExportJob& job, CancelCheck* cancel, const TableEvents& events,
                        ExportRun& run);
