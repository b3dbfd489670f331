#include "cli.h"

int RunIndexCommand(const TArgs&) { return UsageError("not built yet", ""); }
