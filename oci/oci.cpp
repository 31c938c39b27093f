#include "oci/oci.h"

#include "oci/driver.h"
#include "oci/host_string.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace oci {

namespace {

// What the library keeps in an area's opaque bytes: a check value and the handle's number.
// A zeroed, closed or copied area fails the lookup below.
constexpr std::uint32_t kAreaMagic = 0x4d524c4e;  // "MRLN"
constexpr std::size_t kHandleOffset = offsetof(OciArea, opaque14);

struct AreaHandle {
  std::uint32_t magic;
  std::uint64_t id;
};
static_assert(sizeof(AreaHandle) <= sizeof(OciArea::opaque14), "handle fits the opaque bytes");

struct Define {
  void* buffer = nullptr;
  std::int32_t length = 0;
  int type = 0;
  std::int16_t* indicators = nullptr;
  std::uint16_t* lengths = nullptr;
  std::uint16_t* codes = nullptr;
};

struct Logon {
  OciArea* area = nullptr;
  std::unique_ptr<Session> session;
};

struct Cursor {
  OciArea* area = nullptr;
  std::uint64_t logonId = 0;
  Logon* logon = nullptr;  // null once its logon has ended
  std::string sql;
  bool parsed = false;
  std::unique_ptr<Statement> statement;  // prepared lazily when the parse was deferred
  bool described = false;
  std::vector<ColumnDescription> columns;
  bool executed = false;
  bool endOfRows = false;
  bool onRow = false;           // a fetch delivered the current row, whose values can be read
  std::vector<Define> defines;  // by position - 1
  std::vector<std::int16_t*> valueTypes;  // by position - 1: odefty's, null for none
};

struct LastError {
  int code = 0;
  std::string detail;
};

struct Registry {
  std::mutex mutex;
  std::uint64_t nextId = 1;
  std::unordered_map<std::uint64_t, Logon> logons;
  std::unordered_map<std::uint64_t, Cursor> cursors;
  // Changes whenever a cursor or logon is forgotten, so that a thread's cursor of its last
  // call (below) is never used once it may be gone.
  std::atomic<std::uint64_t> generation{0};
  // Keyed by logon area: the error text is asked for through the logon area, also for a
  // cursor's failure and after a failed logon.
  std::unordered_map<const OciArea*, LastError> lastErrors;
  std::map<std::string, LogonFunction, std::less<>> drivers;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

void StoreHandle(OciArea* area, std::uint64_t id) {
  AreaHandle handle{kAreaMagic, id};
  std::memcpy(reinterpret_cast<std::uint8_t*>(area) + kHandleOffset, &handle, sizeof handle);
}

void ClearHandle(OciArea* area) {
  std::memset(reinterpret_cast<std::uint8_t*>(area) + kHandleOffset, 0, sizeof(AreaHandle));
}

std::uint64_t HandleOf(const OciArea* area) {
  AreaHandle handle;
  std::memcpy(&handle, reinterpret_cast<const std::uint8_t*>(area) + kHandleOffset, sizeof handle);
  return handle.magic == kAreaMagic ? handle.id : 0;
}

std::string_view TextArgument(const char* text, int length) {
  if (text == nullptr) return {};
  if (length < 0) return std::string_view(text);
  return std::string_view(text, static_cast<std::size_t>(length));
}

// Records the outcome of a call on its area and, for failures, keeps the driver's detail
// for the error-text call. Returns the call's result.
int Finish(Registry& registry, OciArea* area, const OciArea* logonArea, std::uint8_t function,
           const Status& status) {
  area->functionCode = function;
  area->returnCode = static_cast<std::uint16_t>(status.code);
  if (status.ok()) return 0;
  if (logonArea != nullptr) registry.lastErrors[logonArea] = LastError{status.code, status.detail};
  return status.code;
}

Logon* FindLogon(Registry& registry, const OciArea* area) {
  auto found = registry.logons.find(HandleOf(area));
  if (found == registry.logons.end() || found->second.area != area) return nullptr;
  return &found->second;
}

void ForgetCursor(Registry& registry, std::uint64_t id) {
  registry.generation.fetch_add(1);
  registry.cursors.erase(id);
}

// Cursors outlive nothing of their logon: their statements belong to the session.
void ForgetLogon(Registry& registry, std::uint64_t id) {
  registry.generation.fetch_add(1);
  for (auto& [cursorId, cursor] : registry.cursors) {
    if (cursor.logonId != id) continue;
    cursor.statement.reset();
    cursor.logon = nullptr;
  }
  registry.logons.erase(id);
}

// A cursor call's target: the cursor and its logon, or the reason it has none.
struct CursorLookup {
  Cursor* cursor = nullptr;
  Logon* logon = nullptr;
  Status status;
};

CursorLookup FindCursor(Registry& registry, OciArea* area) {
  CursorLookup lookup;
  std::uint64_t id = HandleOf(area);
  auto found = registry.cursors.find(id);
  if (found != registry.cursors.end()) lookup.cursor = &found->second;
  if (lookup.cursor == nullptr || lookup.cursor->area != area) {
    lookup.cursor = nullptr;
    lookup.status = Fail(kOraInvalidCursor);
    return lookup;
  }
  if (lookup.cursor->logon == nullptr) {
    lookup.status = Fail(kOraNotLoggedOn);
    return lookup;
  }
  lookup.logon = lookup.cursor->logon;
  return lookup;
}

// The deferred half of a parse: the driver compiles the statement at the first describe or
// execute, and its errors surface there.
Status Prepare(Cursor& cursor, Logon& logon) {
  if (!cursor.parsed) return Fail(kOraNoStatementParsed);
  if (cursor.statement) return Ok();
  return logon.session->Prepare(cursor.sql, cursor.statement);
}

Status EnsureDescribed(Cursor& cursor, Logon& logon) {
  Status status = Prepare(cursor, logon);
  if (!status.ok() || cursor.described) return status;
  status = cursor.statement->Describe(cursor.columns);
  cursor.described = status.ok();
  return status;
}

// Text into a NUL-terminated buffer by the library's rules: a value that does not fit is cut,
// the indicator holds its full length (-2 past 16 bits) and the column code is 1406.
int PlaceString(const Field& field, char* buffer, std::int32_t capacity, std::int16_t* indicator,
                std::uint16_t* length, std::uint16_t* code) {
  std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) - 1 : 0;
  bool truncated = field.size > room;
  std::size_t placed = truncated ? room : field.size;
  if (capacity > 0) {
    if (placed > 0) std::memcpy(buffer, field.data, placed);
    buffer[placed] = '\0';
  }
  if (length) *length = static_cast<std::uint16_t>(std::min<std::size_t>(placed, 65535));
  if (!truncated) {
    if (indicator) *indicator = 0;
    if (code) *code = 0;
    return 0;
  }
  if (indicator) {
    *indicator = field.size <= 32767 ? static_cast<std::int16_t>(field.size) : std::int16_t{-2};
  }
  if (code) *code = kOraTruncated;
  return kOraTruncated;
}

// Parses an Oracle number text; integers round half away from zero, as the library does.
bool ParseNumber(const Field& field, double& value) {
  std::string text(field.data, field.size);
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  while (end != nullptr && *end == ' ') ++end;
  return end != text.c_str() && end != nullptr && *end == '\0';
}

int PlaceInteger(const Field& field, void* buffer, std::int32_t size, std::uint16_t* length) {
  std::int64_t whole = 0;
  auto [end, error] = std::from_chars(field.data, field.data + field.size, whole);
  if (error != std::errc() || end != field.data + field.size) {
    double value = 0;
    if (!ParseNumber(field, value)) return kOraInvalidNumber;
    value = std::round(value);
    if (!(value >= -9.2e18 && value <= 9.2e18)) return 1455;
    whole = static_cast<std::int64_t>(value);
  }
  switch (size) {
    case 1:
      if (whole < INT8_MIN || whole > INT8_MAX) return 1455;
      *static_cast<std::int8_t*>(buffer) = static_cast<std::int8_t>(whole);
      break;
    case 2: {
      if (whole < INT16_MIN || whole > INT16_MAX) return 1455;
      auto narrow = static_cast<std::int16_t>(whole);
      std::memcpy(buffer, &narrow, 2);
      break;
    }
    case 4: {
      if (whole < INT32_MIN || whole > INT32_MAX) return 1455;
      auto narrow = static_cast<std::int32_t>(whole);
      std::memcpy(buffer, &narrow, 4);
      break;
    }
    case 8:
      std::memcpy(buffer, &whole, 8);
      break;
    default:
      return 932;
  }
  if (length) *length = static_cast<std::uint16_t>(size);
  return 0;
}

int PlaceFloat(const Field& field, void* buffer, std::int32_t size, std::uint16_t* length) {
  double value = 0;
  if (!ParseNumber(field, value)) return kOraInvalidNumber;
  if (size == 8) {
    std::memcpy(buffer, &value, 8);
  } else if (size == 4) {
    auto narrow = static_cast<float>(value);
    std::memcpy(buffer, &narrow, 4);
  } else {
    return 932;
  }
  if (length) *length = static_cast<std::uint16_t>(size);
  return 0;
}

// Moves the current row into the defined buffers at row index `row`. Returns 0, 1406 when
// a value was cut (the row is still delivered), or the error that stops the fetch.
int PlaceRow(Cursor& cursor, std::size_t row) {
  int outcome = 0;
  for (std::size_t i = 0; i < cursor.defines.size(); ++i) {
    const Define& define = cursor.defines[i];
    std::int16_t* types = i < cursor.valueTypes.size() ? cursor.valueTypes[i] : nullptr;
    if (define.buffer == nullptr && define.indicators == nullptr && types == nullptr) continue;
    Field field = cursor.statement->Column(static_cast<int>(i));
    if (types) types[row] = field.type != 0 ? field.type : cursor.columns[i].dbType;
    if (define.buffer == nullptr && define.indicators == nullptr) continue;
    std::int16_t* indicator = define.indicators ? define.indicators + row : nullptr;
    std::uint16_t* length = define.lengths ? define.lengths + row : nullptr;
    std::uint16_t* code = define.codes ? define.codes + row : nullptr;
    if (field.isNull) {
      if (indicator == nullptr) return kOraNullNoIndicator;
      *indicator = -1;
      if (code) *code = kOraNullNoIndicator;
      continue;
    }
    if (define.buffer == nullptr) continue;
    char* target =
        static_cast<char*>(define.buffer) + row * static_cast<std::size_t>(define.length);
    int placed = 0;
    switch (define.type) {
      case kExtString:
        placed = PlaceString(field, target, define.length, indicator, length, code);
        if (placed == kOraTruncated) {
          outcome = kOraTruncated;
          continue;
        }
        break;
      case kExtInteger:
        placed = PlaceInteger(field, target, define.length, length);
        break;
      case kExtFloat:
        placed = PlaceFloat(field, target, define.length, length);
        break;
      default:
        placed = 932;
    }
    if (placed != 0) return placed;
    if (indicator) *indicator = 0;
    if (code) *code = 0;
  }
  return outcome;
}

// Runs the cursor's statement; a query then stands before its first row.
Status Execute(Cursor& cursor, Logon& logon) {
  Status status = EnsureDescribed(cursor, logon);
  if (!status.ok()) return status;
  cursor.area->rowsProcessed = 0;
  cursor.executed = false;
  cursor.endOfRows = false;
  cursor.onRow = false;
  status = cursor.statement->Execute();
  if (!status.ok()) return status;
  cursor.executed = true;
  if (cursor.columns.empty()) {
    cursor.area->rowsProcessed = static_cast<std::uint32_t>(cursor.statement->RowsAffected());
  }
  return Ok();
}

// One row into row index `row` of the defines: 0, 1403, 1406 or the error.
Status FetchRow(Cursor& cursor, std::size_t row) {
  if (!cursor.executed || cursor.columns.empty()) return Fail(kOraFetchOutOfSequence);
  cursor.onRow = false;
  if (cursor.endOfRows) return Fail(kOraNoDataFound);
  Status status = cursor.statement->Fetch();
  if (status.code == kOraNoDataFound) cursor.endOfRows = true;
  if (!status.ok()) return status;
  int placed = PlaceRow(cursor, row);
  cursor.onRow = placed == 0 || placed == kOraTruncated;
  if (cursor.onRow) ++cursor.area->rowsProcessed;
  return placed == 0 ? Ok() : Fail(placed);
}

// A call on an open cursor: the cursor and its logon found under the registry's lock, the
// body run without it, so that the logons of other threads are not held up by this one's
// database, and the outcome recorded on the area. Only the logon's own thread closes its
// cursors or logs it off, so they stand while the body runs; map nodes keep their place.
// The cursor of a thread's last call: a row loop asks for the same one a million times, and
// the threads of a run would otherwise meet at the lock for each row.
struct RecentCursor {
  std::uint64_t id = 0;
  std::uint64_t generation = 0;
  Cursor* cursor = nullptr;
};
thread_local RecentCursor t_recent;

template <typename Body>
int CursorCall(OciArea* cursor, std::uint8_t function, Body body) {
  if (cursor == nullptr) return kOraInvalidCursor;
  Registry& registry = TheRegistry();
  std::uint64_t id = HandleOf(cursor);
  std::uint64_t generation = registry.generation.load();
  if (id != 0 && id == t_recent.id && generation == t_recent.generation &&
      t_recent.cursor->area == cursor && t_recent.cursor->logon != nullptr) {
    Cursor& state = *t_recent.cursor;
    Status status = body(state, *state.logon);
    if (status.ok()) return Finish(registry, cursor, nullptr, function, status);
    std::lock_guard lock(registry.mutex);
    return Finish(registry, cursor, state.logon->area, function, status);
  }
  std::unique_lock lock(registry.mutex);
  CursorLookup lookup = FindCursor(registry, cursor);
  if (!lookup.status.ok()) return Finish(registry, cursor, nullptr, function, lookup.status);
  t_recent = {id, registry.generation.load(), lookup.cursor};
  lock.unlock();
  Status status = body(*lookup.cursor, *lookup.logon);
  lock.lock();
  return Finish(registry, cursor, lookup.logon->area, function, status);
}

// A call on a logon's session, run as a cursor's is.
template <typename Body>
int LogonCall(OciArea* lda, std::uint8_t function, Body body) {
  if (lda == nullptr) return kOraNotLoggedOn;
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  Logon* logon = FindLogon(registry, lda);
  if (logon == nullptr) return Finish(registry, lda, lda, function, Fail(kOraNotLoggedOn));
  Session* session = logon->session.get();
  lock.unlock();
  Status status = body(*session);
  lock.lock();
  return Finish(registry, lda, lda, function, status);
}

// Records a new session on lda, or the failure that left it without one.
int StoreLogon(OciArea* lda, std::uint8_t function, Status status,
               std::unique_ptr<Session> session) {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  if (status.ok() && !session) status = Fail(kOraUnresolvedHost);
  if (!status.ok()) return Finish(registry, lda, lda, function, status);
  std::uint64_t id = registry.nextId++;
  registry.logons[id] = Logon{lda, std::move(session)};
  StoreHandle(lda, id);
  registry.lastErrors.erase(lda);
  return Finish(registry, lda, lda, function, Ok());
}

// A second logon on a live area replaces the first rather than leaking it.
void EndPreviousLogon(OciArea* lda) {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  if (Logon* logon = FindLogon(registry, lda)) {
    Session* previous = logon->session.get();
    lock.unlock();
    previous->Logoff();
    lock.lock();
    ForgetLogon(registry, HandleOf(lda));
  }
  ClearHandle(lda);
  lda->rowsProcessed = 0;
}

}  // namespace

void RegisterDriver(DriverRegistration driver) {
  RegisterHostForms(driver);
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.drivers[driver.name] = driver.logon;
}

int olog(OciArea* lda, std::uint8_t* /*hda*/, const char* user, int userLength,
         const char* password, int passwordLength, const char* host, int hostLength,
         std::uint32_t /*mode*/) {
  if (lda == nullptr) return kOraNotLoggedOn;
  EndPreviousLogon(lda);
  HostTarget target;
  Status status = ResolveHostString(TextArgument(host, hostLength), target);
  LogonFunction logon = nullptr;
  if (status.ok()) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto driver = registry.drivers.find(target.driver);
    if (driver != registry.drivers.end()) logon = driver->second;
    if (logon == nullptr)
      status = Fail(kOraUnresolvedHost, "no driver for '" + target.driver + "'");
  }
  // Without the lock: a password check or a server far away takes its time, and the workers
  // of a run log on at once.
  std::unique_ptr<Session> session;
  if (status.ok()) {
    status = logon(target, TextArgument(user, userLength), TextArgument(password, passwordLength),
                   session);
  }
  return StoreLogon(lda, kFnNone, std::move(status), std::move(session));
}

int osnap(OciArea* lda) {
  return LogonCall(lda, kFnSnapshot, [](Session& session) { return session.BeginSnapshot(); });
}

int ofork(OciArea* worker, OciArea* lda) {
  if (worker == nullptr) return kOraNotLoggedOn;
  if (worker == lda) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return Finish(registry, worker, nullptr, kFnFork, Fail(kOraInvalidCursor));
  }
  EndPreviousLogon(worker);
  std::unique_ptr<Session> session;
  Status status = Fail(kOraNotLoggedOn);
  {
    // The parent is otherwise idle while its driver forks it, here or on other threads.
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    Logon* parent = lda ? FindLogon(registry, lda) : nullptr;
    Session* from = parent ? parent->session.get() : nullptr;
    lock.unlock();
    if (from != nullptr) status = from->Fork(session);
  }
  return StoreLogon(worker, kFnFork, std::move(status), std::move(session));
}

int orange(OciArea* lda, const char* table, int tableLength, int pieces, char* buffer, int size,
           int* count) {
  if (count) *count = 0;
  return LogonCall(lda, kFnRanges, [&](Session& session) {
    if (buffer == nullptr || size <= 0 || pieces < 1) return Fail(kOraInconsistentTypes);
    std::vector<std::string> conditions;
    Status status = session.Ranges(TextArgument(table, tableLength), pieces, conditions);
    if (!status.ok()) return status;
    std::string text;
    for (const std::string& condition : conditions) text += condition + "\n";
    if (text.size() >= static_cast<std::size_t>(size)) return Fail(kOraTruncated);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (count) *count = static_cast<int>(conditions.size());
    return Ok();
  });
}

int ologof(OciArea* lda) {
  if (lda == nullptr) return kOraNotLoggedOn;
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  Logon* logon = FindLogon(registry, lda);
  if (logon == nullptr) return Finish(registry, lda, lda, kFnNone, Fail(kOraNotLoggedOn));
  // Only this thread ends the logon, so it stands while its driver logs off unlocked.
  Session* session = logon->session.get();
  lock.unlock();
  Status status = session->Logoff();
  lock.lock();
  ForgetLogon(registry, HandleOf(lda));
  ClearHandle(lda);
  return Finish(registry, lda, lda, kFnNone, status);
}

NameFolding ofolding(const OciArea* lda) {
  if (lda == nullptr) return NameFolding::Upper;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  Logon* logon = FindLogon(registry, lda);
  return logon ? logon->session->Folding() : NameFolding::Upper;
}

SqlDialect odialect(const OciArea* lda) {
  if (lda == nullptr) return SqlDialect::Oracle;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  Logon* logon = FindLogon(registry, lda);
  return logon ? logon->session->Dialect() : SqlDialect::Oracle;
}

int oopen(OciArea* cursor, OciArea* lda, const char* /*dbn*/, int /*dbnLength*/, int /*arraySize*/,
          const char* /*user*/, int /*userLength*/) {
  if (cursor == nullptr) return kOraInvalidCursor;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  cursor->rowsProcessed = 0;
  Logon* logon = lda ? FindLogon(registry, lda) : nullptr;
  if (logon == nullptr) return Finish(registry, cursor, nullptr, kFnOpen, Fail(kOraNotLoggedOn));
  // Reopening an open cursor starts it afresh, as the library does.
  ForgetCursor(registry, HandleOf(cursor));
  std::uint64_t id = registry.nextId++;
  Cursor state;
  state.area = cursor;
  state.logonId = HandleOf(lda);
  state.logon = logon;
  registry.cursors.emplace(id, std::move(state));
  StoreHandle(cursor, id);
  return Finish(registry, cursor, lda, kFnOpen, Ok());
}

int oclose(OciArea* cursor) {
  if (cursor == nullptr) return kOraInvalidCursor;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.cursors.find(HandleOf(cursor));
  if (found == registry.cursors.end() || found->second.area != cursor) {
    return Finish(registry, cursor, nullptr, kFnClose, Fail(kOraInvalidCursor));
  }
  const OciArea* lda = found->second.logon ? found->second.logon->area : nullptr;
  std::uint64_t id = found->first;
  ForgetCursor(registry, id);
  ClearHandle(cursor);
  return Finish(registry, cursor, lda, kFnClose, Ok());
}

int oparse(OciArea* cursor, const char* statement, std::int32_t length, int deferred,
           std::uint32_t /*language*/) {
  return CursorCall(cursor, kFnParse, [&](Cursor& state, Logon& logon) {
    state.sql.assign(TextArgument(statement, length));
    state.parsed = statement != nullptr;
    state.statement.reset();
    state.described = false;
    state.columns.clear();
    state.executed = false;
    state.endOfRows = false;
    state.onRow = false;
    state.defines.clear();
    state.valueTypes.clear();
    cursor->rowsProcessed = 0;
    if (!state.parsed) return Fail(kOraNoStatementParsed);
    return deferred == 0 ? Prepare(state, logon) : Ok();
  });
}

int odefin(OciArea* cursor, std::int32_t position, void* buffer, std::int32_t bufferLength,
           int externalType, int /*scale*/, std::int16_t* indicators, const char* /*format*/,
           int /*formatLength*/, int /*formatType*/, std::uint16_t* lengths, std::uint16_t* codes) {
  return CursorCall(cursor, kFnDefine, [&](Cursor& state, Logon&) {
    if (position < 1) return Fail(kOraNotInSelectList);
    bool known =
        externalType == kExtString || externalType == kExtInteger || externalType == kExtFloat;
    if (buffer != nullptr && (!known || bufferLength < 0)) return Fail(932);
    if (state.defines.size() < static_cast<std::size_t>(position)) state.defines.resize(position);
    state.defines[position - 1] =
        Define{buffer, bufferLength, externalType, indicators, lengths, codes};
    return Ok();
  });
}

int odefty(OciArea* cursor, std::int32_t position, std::int16_t* types) {
  return CursorCall(cursor, kFnDefine, [&](Cursor& state, Logon&) {
    if (position < 1) return Fail(kOraNotInSelectList);
    if (state.valueTypes.size() < static_cast<std::size_t>(position)) {
      state.valueTypes.resize(static_cast<std::size_t>(position));
    }
    state.valueTypes[static_cast<std::size_t>(position) - 1] = types;
    return Ok();
  });
}

int odescr(OciArea* cursor, std::int32_t position, std::int32_t* dbSize, std::int16_t* dbType,
           char* name, std::int32_t* nameLength, std::int32_t* displaySize, std::int16_t* precision,
           std::int16_t* scale, std::int16_t* nullOk) {
  return CursorCall(cursor, kFnDescribe, [&](Cursor& state, Logon& logon) {
    Status status = EnsureDescribed(state, logon);
    if (!status.ok()) return status;
    if (position < 1 || static_cast<std::size_t>(position) > state.columns.size()) {
      return Fail(kOraNotInSelectList);
    }
    const ColumnDescription& column = state.columns[position - 1];
    if (dbSize) *dbSize = column.dbSize;
    if (dbType) *dbType = column.dbType;
    if (nameLength) {
      std::size_t capacity = *nameLength > 0 ? static_cast<std::size_t>(*nameLength) : 0;
      std::size_t copied = std::min(capacity, column.name.size());
      if (name && copied > 0) std::memcpy(name, column.name.data(), copied);
      *nameLength = static_cast<std::int32_t>(copied);
    }
    if (displaySize) *displaySize = column.displaySize;
    if (precision) *precision = column.precision;
    if (scale) *scale = column.scale;
    if (nullOk) *nullOk = column.nullOk;
    return Ok();
  });
}

int oexec(OciArea* cursor) {
  return CursorCall(cursor, kFnExec,
                    [](Cursor& state, Logon& logon) { return Execute(state, logon); });
}

int ofetch(OciArea* cursor) {
  return CursorCall(cursor, kFnFetch, [](Cursor& state, Logon&) {
    if (!state.statement) return Fail(kOraFetchOutOfSequence);
    return FetchRow(state, 0);
  });
}

int oexfet(OciArea* cursor, std::uint32_t rows, int /*cancel*/, int exact) {
  return CursorCall(cursor, kFnExecFetch, [&](Cursor& state, Logon& logon) {
    Status status = Execute(state, logon);
    if (status.ok() && state.columns.empty()) status = Fail(kOraFetchOutOfSequence);
    for (std::uint32_t row = 0; status.ok() && row < rows; ++row) status = FetchRow(state, row);
    if (!status.ok() || exact == 0) return status;
    // Exact: the rows asked for must be all there are. The driver is then past them.
    state.onRow = false;
    Status more = state.statement->Fetch();
    if (more.ok()) return Fail(kOraExactFetchTooMany);
    if (more.code != kOraNoDataFound) return more;
    state.endOfRows = true;
    return Ok();
  });
}

int oflng(OciArea* cursor, std::int32_t position, void* buffer, std::int32_t bufferLength,
          int externalType, std::uint32_t* returnedLength, std::int32_t offset) {
  if (returnedLength) *returnedLength = 0;
  return CursorCall(cursor, kFnFetchLong, [&](Cursor& state, Logon&) {
    // Only a row that a fetch delivered has a value to read.
    if (!state.statement || !state.onRow) return Fail(kOraFetchOutOfSequence);
    if (position < 1 || static_cast<std::size_t>(position) > state.columns.size()) {
      return Fail(kOraNotInSelectList);
    }
    if (externalType != kExtLong || buffer == nullptr || bufferLength < 0 || offset < 0) {
      return Fail(932);
    }
    Field field = state.statement->Column(position - 1);
    auto from = static_cast<std::size_t>(offset);
    if (field.isNull || from >= field.size) return Ok();
    std::size_t placed = std::min(field.size - from, static_cast<std::size_t>(bufferLength));
    std::memcpy(buffer, field.data + from, placed);
    if (returnedLength) *returnedLength = static_cast<std::uint32_t>(placed);
    return Ok();
  });
}

int oerhms(OciArea* lda, std::uint16_t code, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::string detail;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = lda ? registry.lastErrors.find(lda) : registry.lastErrors.end();
    if (found != registry.lastErrors.end() && found->second.code == code) {
      detail = found->second.detail;
    }
  }
  std::string text = OracleErrorText(code, detail);
  text += '\n';
  std::size_t placed = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), placed);
  buffer[placed] = '\0';
  return static_cast<int>(placed);
}

}  // namespace oci
