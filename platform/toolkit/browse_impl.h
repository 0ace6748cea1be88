#pragma once
// What the model asks of a browse that drives a list control.
#include "platform/toolkit/model.h"

namespace kv::tk::detail {

// A key typed into the list: the browse's incremental locator takes it.
void BrowseLocatorKey(Browse& browse, WindowImpl& w, int ctl, int key);

}  // namespace kv::tk::detail
