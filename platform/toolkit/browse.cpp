// Browses over the host database.
#include "platform/toolkit/browse_impl.h"

namespace kv::tk::detail {

void BrowseLocatorKey(Browse&, WindowImpl&, int, int) {}

}  // namespace kv::tk::detail
