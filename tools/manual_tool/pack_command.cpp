#include "cli.h"

int RunPackCommand(const TArgs&) { return UsageError("not built yet", ""); }
