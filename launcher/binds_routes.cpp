// The registered binding-glue routes.
#include "launcher/binds_routes.h"

namespace {
const LauncherBindsRoutes kNoRoutes{};
const LauncherBindsRoutes* s_routes = nullptr;
}  // namespace

void launcher_binds_set_routes(const LauncherBindsRoutes* routes) { s_routes = routes; }

const LauncherBindsRoutes& launcher_binds_routes() { return s_routes ? *s_routes : kNoRoutes; }
