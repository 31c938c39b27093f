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

bool Query::Execute(std::uint16_t unreported) {
  if (!ok()) return false;
  bool ran = DbExecute(&area, false);
  if (!ran && area.returnCode != unreported) DbReportError(&area);
  return ran && ok();
}

void Query::ReportUnlessEndOfRows() {
  if (area.returnCode != oci::kOraNoDataFound) DbReportError(&area);
}
