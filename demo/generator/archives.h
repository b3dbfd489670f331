#pragma once

// The archives the manual's pages link to: a ZIP catalogue of tools and a RAR of parts sheets,
// with Cyrillic names, folders and a picture or two, as an author of the period packed them.

#include <QString>

namespace demo_media {

void MakeCatalogZip(const QString& path);

void MakePartsRar(const QString& path);

} // namespace demo_media
