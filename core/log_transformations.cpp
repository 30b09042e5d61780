#include "core/log_transformations.h"
