#include "worldmap/node.h"
