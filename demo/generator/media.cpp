#include "generator.h"

int GenerateMedia(const QString&) { return 0; }
