#ifdef __EMSCRIPTEN__
#include "engine/platform/WebVibrator.h"

#include <emscripten.h>

namespace sw {

WebVibrator::WebVibrator() {
    available_ = EM_ASM_INT({ return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function'; }) != 0;
}

void WebVibrator::Pulse(float strength, unsigned ms) {
    if (!available_ || strength <= 0.0f || ms == 0) return;
    // The browser refuses (and returns false) before the page has had a touch; nothing to do then.
    EM_ASM({ navigator.vibrate($0); }, ms);
}

}  // namespace sw
#endif
