#include <gtest/gtest.h>

#include "platform/gamepath.h"
