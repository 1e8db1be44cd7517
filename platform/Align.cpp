#include "Align.h"
