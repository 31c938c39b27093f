// The last job of each logon, kept in the profile so that the next logon with the same user
// name and host string starts where the last one left off. A section per logon, beside
// "Connect" and "ServerList", whose keys stay as they are; the password is never among them.
#pragma once

#include "export/job_file.h"

#include <QString>

#include <optional>

// "Job SCOTT@%2F%2Fdb%3A5432%2Fshop": the host string's "/" would split the section.
QString LastJobSection(const QString& user, const QString& host);

// Keeps job under its user and host; false when the profile could not be written.
bool RememberJob(const JobFile& job);
// The job last kept for the logon; none when there is none.
std::optional<JobFile> RecallJob(const QString& user, const QString& host);
