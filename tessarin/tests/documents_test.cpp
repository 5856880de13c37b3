#include "fixture.h"
#include "tessarin/documents.h"
