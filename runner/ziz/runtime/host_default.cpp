// The host extras of a program without a game layer.
#include "runtime/host_extras.h"

const ZizHostExtras* ziz_host_extras() { return nullptr; }
