#include "engine/ui/Text.h"

namespace sw {

SW_DEFINE_TYPE(Text)

}  // namespace sw
