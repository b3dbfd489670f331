#include "cli.h"

int RunCfsCommand(const TArgs&) { return UsageError("not built yet", ""); }
