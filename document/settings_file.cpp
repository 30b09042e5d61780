#include "document/settings_file.h"
