#include "fixture.h"
#include "tessarin/programs.h"
