#include <gtest/gtest.h>

#include "graphics/dibsfc.h"
