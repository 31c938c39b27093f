// The user's profile: QSettings of organisation "Quendal" and application "Morlin" (the
// registry on Windows, an INI file in the user's config folder elsewhere). Sections are groups.
#pragma once

#include <QString>

// An absent entry reads as "".
QString GetProfileString(const QString& section, const QString& key);
// An absent or non-numeric entry reads as 0.
int GetProfileInt(const QString& section, const QString& key);
// Whether the entry is there at all, even with an empty text.
bool HasProfileEntry(const QString& section, const QString& key);
// Create the section and key as needed; false when the store could not be written.
bool WriteProfileString(const QString& section, const QString& key, const QString& value);
bool WriteProfileInt(const QString& section, const QString& key, int value);
