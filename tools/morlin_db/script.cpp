#include "tools/morlin_db/script.h"

#include <cctype>
#include <memory>

std::vector<ScriptStatement> SplitScript(std::string_view script) {
  std::vector<ScriptStatement> statements;
  ScriptStatement current;
  bool started = false;
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = script.size();
  auto finish = [&]() {
    if (started) statements.push_back(current);
    current = {};
    started = false;
  };
  auto atLineStart = [&](std::size_t at) {
    for (std::size_t j = at; j > 0; --j) {
      char c = script[j - 1];
      if (c == '\n') return true;
      if (c != ' ' && c != '\t' && c != '\r') return false;
    }
    return true;
  };
  while (i < n) {
    char c = script[i];
    if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      std::size_t end = script.find('\n', i);
      if (end == std::string_view::npos) end = n;
      if (started) current.text.append(script.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '/' && i + 1 < n && script[i + 1] == '*') {
      std::size_t end = script.find("*/", i + 2);
      end = end == std::string_view::npos ? n : end + 2;
      for (std::size_t j = i; j < end; ++j) line += script[j] == '\n';
      if (started) current.text.append(script.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '/' && atLineStart(i)) {
      std::size_t end = i + 1;
      while (end < n && (script[end] == ' ' || script[end] == '\t' || script[end] == '\r')) ++end;
      if (end == n || script[end] == '\n') {
        finish();
        i = end;
        continue;
      }
    }
    if (c == ';') {
      finish();
      ++i;
      continue;
    }
    if (!started && std::isspace(static_cast<unsigned char>(c))) {
      line += c == '\n';
      ++i;
      continue;
    }
    if (!started) {
      started = true;
      current.line = line;
    }
    if (c == '\'' || c == '"') {
      std::size_t end = i + 1;
      while (end < n) {
        if (script[end] == c) {
          if (end + 1 < n && script[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      end = end < n ? end + 1 : n;
      for (std::size_t j = i; j < end; ++j) line += script[j] == '\n';
      current.text.append(script.substr(i, end - i));
      i = end;
      continue;
    }
    line += c == '\n';
    current.text += c;
    ++i;
  }
  // A last statement without its ';' still runs.
  std::size_t last = current.text.find_last_not_of(" \t\r\n");
  if (started && last != std::string::npos) {
    current.text.erase(last + 1);
    statements.push_back(current);
  }
  return statements;
}

std::string OracleErrorText(const oci::Status& status) {
  return oci::OracleErrorText(status.code, status.detail);
}

namespace {

oci::Status RunOne(oci::Session& session, const std::string& sql, std::FILE* out) {
  std::unique_ptr<oci::Statement> statement;
  oci::Status status = session.Prepare(sql, statement);
  if (!status.ok()) return status;
  status = statement->Execute();
  if (!status.ok()) return status;
  std::vector<oci::ColumnDescription> columns;
  status = statement->Describe(columns);
  if (!status.ok() || columns.empty()) return status;
  while ((status = statement->Fetch()).ok()) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) std::fputc('\t', out);
      oci::Field field = statement->Column(static_cast<int>(i));
      if (!field.isNull) std::fwrite(field.data, 1, field.size, out);
    }
    std::fputc('\n', out);
  }
  return status.code == 1403 ? oci::Ok() : status;
}

}  // namespace

oci::Status RunStatements(oci::Session& session, const std::vector<ScriptStatement>& statements,
                          std::FILE* out, int& failedLine) {
  failedLine = 0;
  for (const ScriptStatement& statement : statements) {
    oci::Status status = RunOne(session, statement.text, out);
    if (status.ok()) continue;
    failedLine = statement.line;
    std::unique_ptr<oci::Statement> rollback;
    if (session.Prepare("ROLLBACK", rollback).ok()) rollback->Execute();
    return status;
  }
  return oci::Ok();
}
