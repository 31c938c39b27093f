// MANIFEST.json: what a run wrote, file by file (its table, rows, bytes and SHA-256), with the
// options and the time the run started, so that a reader can check every file it was given.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ExportJob;
struct ExportOptions;
struct ExportRun;

// text as a JSON string; a byte that is not part of UTF-8 becomes U+FFFD, so that the
// manifest stays valid JSON whatever a table is called.
std::string JsonString(std::string_view text);

// Each option of the run as a name and its JSON value.
std::vector<std::pair<std::string, std::string>> ManifestOptions(const ExportOptions& options);

// The manifest's text for the files of run.
std::string ManifestText(const ExportJob& job, const ExportRun& run, std::time_t started);

// Writes MANIFEST.json into the job's output folder as the tables' files are written: under a
// temporary name until it is whole. A failure is reported; false then.
bool WriteManifest(const ExportJob& job, const ExportRun& run, std::time_t started);
