#ifdef __EMSCRIPTEN__
#include "engine/platform/WebPage.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "engine/audio/Mixer.h"
#include "engine/core/World.h"
#include "engine/platform/Engine.h"

namespace sw::web {
namespace {

Engine* gEngine = nullptr;

// Hiding the page is the moment a phone app loses focus: it may never run again, so
// behaviours save and the store commits before this returns. The page keeps a copy of
// the files at once (a closing page may not finish the copy to IndexedDB it starts too).
void LeavePage() {
    if (!gEngine) return;
    gEngine->world().NotifyPause(true);
    gEngine->world().NotifyFocus(false);
    EM_ASM({ if (Module.keepSaveForNextVisit) Module.keepSaveForNextVisit(); });
    PersistSave();
}

void ReturnToPage() {
    if (!gEngine) return;
    gEngine->world().NotifyPause(false);
    gEngine->world().NotifyFocus(true);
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

void FirstFrameShown() {
    EM_ASM({ if (Module.firstFrameShown) Module.firstFrameShown(); });
}

}  // namespace sw::web

// Called by the page on `pagehide` (a closed tab or a page put in the back-forward cache
// does not always report itself hidden first).
extern "C" EMSCRIPTEN_KEEPALIVE void sw_page_hide() { sw::web::LeavePage(); }

// Called by the page when files it fetched after the start (the music) are in place.
extern "C" EMSCRIPTEN_KEEPALIVE void sw_files_arrived() {
    if (!sw::web::gEngine) return;
    if (auto* mixer = sw::web::gEngine->world().Service<sw::Mixer>()) mixer->FilesArrived();
}

// The report as JSON text, valid until the next call (the page reads it at once).
extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_report() {
    static std::string text;
    text = sw::web::gEngine ? sw::web::gEngine->Report().dump() : "{}";
    return text.c_str();
}

namespace sw::web {

void WatchPage(Engine& engine) {
    gEngine = &engine;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &OnVisibility);
    EM_ASM({
        window.addEventListener('pagehide', function() { Module._sw_page_hide(); });
        Module.report = function() { return JSON.parse(UTF8ToString(Module._sw_report())); };
    });
}

}  // namespace sw::web
#endif
