// The catcher's meta-object is built from its header.
#include "tests/ui/link_catcher.h"
