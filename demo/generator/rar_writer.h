#pragma once

// Writers of RAR 4 and RAR 5 archives whose entries are stored, not compressed: the demo's archive
// links and the tests need real archives, and no free tool writes the format.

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

// A link entry of a Unix host: its name in the archive and the path it points to; a hard link
// names another entry of the archive, by its path from the archive's top.
struct RRarLink {
    QString name;
    QString target;
    bool hard = false;
};

// The same entries in the RAR 5 format: signature, main archive header, one file header (and its
// data) per entry, then one per link, end-of-archive header. Names are UTF-8 with "/" between
// pieces; times are the DOS times read as local time, stored as Unix times.
QByteArray WriteRar5Archive(const std::vector<RRarEntry>& entries, const std::vector<RRarLink>& links = {});

// An archive whose headers are encrypted, as a password given for them writes it: the archive
// header that says so (RAR 4) or the archive encryption header (RAR 5), then bytes that stand for
// what only the password opens.
QByteArray WriteRarEncryptedHeadersArchive(bool rar5);

// One stored file split over volumes (name.part1.rar, name.part2.rar ...), in either format; the
// parts of nearly equal size, each but the last going on in the next volume.
std::vector<QByteArray> WriteRarVolumes(const RRarEntry& entry, int parts);
std::vector<QByteArray> WriteRar5Volumes(const RRarEntry& entry, int parts);
