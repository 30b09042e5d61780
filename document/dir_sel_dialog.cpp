#include "document/dir_sel_dialog.h"
