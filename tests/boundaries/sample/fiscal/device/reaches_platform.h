#pragma once
// A sample tree for the include check: this header reaches past common/.
#include "common/text.h"
  #  include "platform/base/anything.h"
