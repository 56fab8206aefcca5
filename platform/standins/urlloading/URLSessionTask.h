#pragma once

// Declared with the public headers, which a host includes from one root as <zentari/...>.
#include "zentari/platform/standins/urlloading/URLSessionTask.h"
