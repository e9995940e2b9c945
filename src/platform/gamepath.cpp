#include "platform/gamepath.h"
