#include "cli.h"

int RunBundleCommand(const TArgs&) { return UsageError("not built yet", ""); }
