#include "generator.h"

int GeneratePagePictures(const QString&) { return 0; }
