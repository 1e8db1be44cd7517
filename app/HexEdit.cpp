#include "HexEdit.h"
