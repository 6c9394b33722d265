#ifdef __EMSCRIPTEN__
#include "engine/platform/WebPage.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "engine/core/World.h"

namespace sw::web {
namespace {

World* gWorld = nullptr;

// Hiding the page is the moment a phone app loses focus: it may never run again, so
// behaviours save, the store commits and the files go to storage before this returns.
void LeavePage() {
    if (!gWorld) return;
    gWorld->NotifyPause(true);
    gWorld->NotifyFocus(false);
    PersistSave();
}

void ReturnToPage() {
    if (!gWorld) return;
    gWorld->NotifyPause(false);
    gWorld->NotifyFocus(true);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (e->hidden)
        LeavePage();
    else
        ReturnToPage();
    return EM_FALSE;
}

}  // namespace

void PersistSave() {
    EM_ASM({ if (Module.persistSave) Module.persistSave(); });
}

}  // namespace sw::web

// Called by the page on `pagehide` (a closed tab or a page put in the back-forward cache
// does not always report itself hidden first).
extern "C" EMSCRIPTEN_KEEPALIVE void sw_page_hide() { sw::web::LeavePage(); }

namespace sw::web {

void WatchPage(World& world) {
    gWorld = &world;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &OnVisibility);
    EM_ASM({ window.addEventListener('pagehide', function() { Module._sw_page_hide(); }); });
}

}  // namespace sw::web
#endif
