#include "engine/ui/Image.h"

namespace sw {

SW_DEFINE_TYPE(UiImage)

}  // namespace sw
