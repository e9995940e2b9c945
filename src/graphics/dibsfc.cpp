#include "graphics/dibsfc.h"
