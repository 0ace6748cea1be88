// A sample tree for the include check: common/ only, and a mention of platform/ in a comment.
#include "common/text.h"
// #include "platform/base/anything.h" is not an include.
