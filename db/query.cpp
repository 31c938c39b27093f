#include "db/query.h"

#include "oci/codes.h"

Query::Query(const std::string& statement) {
  DbOpenCursor(&area);
  // A cursor that could not be opened is not closed either: closing it would report again.
  if (watch.failed()) return;
  opened = true;
  DbParse(&area, statement.c_str());
}

Query::~Query() {
  if (opened) DbCloseCursor(&area);
}

bool Query::Execute() {
  if (!ok()) return false;
  if (!DbExecute(&area, false)) DbReportError(&area);
  return ok();
}

void Query::ReportUnlessEndOfRows() {
  if (area.returnCode != oci::kOraNoDataFound) DbReportError(&area);
}
