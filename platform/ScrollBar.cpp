#include "ScrollBar.h"
