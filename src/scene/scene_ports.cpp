/*
 * Defines the two port pointers, null until an owner installs them.
 */
#include "scene/scene_ports.h"

namespace orvi {

TSoundOnSink* SoundOnSink = nullptr;
TPointerQuery* PointerQuery = nullptr;

}  // namespace orvi
