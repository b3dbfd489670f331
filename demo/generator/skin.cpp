#include "generator.h"

int GenerateSkin(const QString&) { return 0; }
