// The message window's save record and its rebuild after a game load.

#include <gtest/gtest.h>
