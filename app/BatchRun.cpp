#include "app/BatchRun.h"
