/*
 * Turns a failed call's codes into text and delivers messages to whoever shows them. DbReportError
 * names the OCI function, appends the text that DbErrorText looks up through the thread's logon,
 * and hands the result to DbShowMessage. That shows it at once, or keeps it in the DbConnection
 * the thread is using. DbMessageCount reads the counter that belongs to the same choice, so a
 * MessageWatch compares readings of one thread's own stream.
 */
#include "db/db.h"

#include <cstdio>
#include <cstring>
#include <utility>

// Indexed by the area's functionCode, so the gaps must stay: 4 gives "OEXEC, OEXN" and 14 gives
// "OOPEN".
const char* const OciFunctionNames[67] = {
    "not used", "not used", "OSQL",     "not used", "OEXEC, OEXN", "not used",     "OBIND",
    "not used", "ODEFIN",   "not used", "ODSRBN",   "not used",    "OFETCH, OFEN", "not used",
    "OOPEN",    "not used", "OCLOSE",   "not used", "not used",    "not used",     "not used",
    "not used", "ODSC",     "not used", "ONAME",    "not used",    "OSQL3",        "not used",
    "OBNDRV",   "not used", "OBNDRN",   "not used", "not used",    "not used",     "OOPT",
    "not used", "not used", "not used", "not used", "not used",    "not used",     "not used",
    "not used", "not used", "not used", "not used", "not used",    "not used",     "not used",
    "not used", "not used", "not used", "OCAN",     "not used",    "OPARSE",       "not used",
    "OEXFET",   "not used", "OFLNG",    "not used", "ODESCR",      "not used",     "OBNDRA",
    "OBINDPS",  "ODEFINPS", "OGETPI",   "OSETPI",
};

namespace {

// A local static is built on first use, so a message shown during another file's static
// initialisation still finds the default.
DbMessageFunction& MessageFunction() {
  static DbMessageFunction show = [](const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
  };
  return show;
}

std::uint64_t g_messageCount = 0;

// The release 7 names, then the operations of a run with several sessions, which came later.
const char* FunctionName(std::uint8_t code) {
  if (code < 67) return OciFunctionNames[code];
  switch (code) {
    case oci::kFnSnapshot:
      return "OSNAP";
    case oci::kFnFork:
      return "OFORK";
    case oci::kFnRanges:
      return "ORANGE";
    default:
      return "not used";
  }
}

}  // namespace

void DbSetMessageFunction(DbMessageFunction show) { MessageFunction() = std::move(show); }

DbMessageFunction DbGetMessageFunction() { return MessageFunction(); }

void DbShowMessage(const std::string& text) {
  // A worker's message waits for the caller's thread, where the message function may open
  // a window.
  if (DbConnection* connection = DbCurrentConnection()) {
    connection->Keep(text);
    return;
  }
  // Counted before and apart from the showing, so a failure is noticed by MessageWatch even when
  // the function set is empty.
  ++g_messageCount;
  if (MessageFunction()) MessageFunction()(text);
}

std::uint64_t DbMessageCount() {
  DbConnection* connection = DbCurrentConnection();
  return connection ? connection->MessageCount() : g_messageCount;
}

std::string DbErrorText(const DbCursor* area) {
  // The text is always looked up through the logon, also for a cursor's failure.
  char message[512] = {};
  DbConnection* connection = DbCurrentConnection();
  oci::oerhms(connection ? connection->LogonArea() : &g_logonArea, area->returnCode, message,
              sizeof message);
  message[sizeof message - 1] = '\0';
  std::string text = message;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void DbReportError(const DbCursor* area) {
  std::string text = "ORACLE Error";
  // Code 0 names no function, so the heading is then just "ORACLE Error".
  if (area->functionCode != 0) {
    text += " when processing OCI function ";
    text += FunctionName(area->functionCode);
  }
  text += "\n";
  text += DbErrorText(area);
  text += "\n";
  DbShowMessage(text);
}
