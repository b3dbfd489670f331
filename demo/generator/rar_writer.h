#pragma once

// A writer of RAR 4 archives whose entries are stored, not compressed: the demo's archive links
// need real archives, and no free tool writes the format.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// One entry: a file with its bytes, or a folder.
struct RRarEntry {
    QString name;          // path inside the archive, pieces separated by "\"
    QByteArray data;       // the file's bytes; empty for a folder
    bool directory = false;
    std::uint32_t dosTime = 0; // DOS date (high word) and time (low word)
};

// The DOS date and time of a moment, as archives store it (two-second steps).
std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);

// The whole archive: marker block, archive header, one file header (and its data) per entry in
// the given order, end-of-archive block. Names outside ASCII are written in the OEM code page
// (866) with the Unicode form beside them, as the archiver does for Cyrillic names.
QByteArray WriteRarArchive(const std::vector<RRarEntry>& entries);
