#pragma once
// The game as a browser page: the page's life (hidden, closed, shown again) reaches the
// world as focus and pause, the save folder lives in the browser's persistent storage
// and is copied there after every save, and the page can read the run's report (the
// same JSON as --report) and tell when the first frame was drawn. Compiled into the web
// build only.
#ifdef __EMSCRIPTEN__

namespace sw {

class Engine;

namespace web {

// The folder the save lives in, mounted on the browser's storage before main runs.
constexpr const char* kSaveDir = "/save";

// Hooks the page's visibility and unload events to the engine's world and offers its
// report to the page as Module.report(). The engine must outlive the page.
void WatchPage(Engine& engine);
// Copies changed files of the save folder to the browser's storage (asynchronously; a
// request while one is running is done after it).
void PersistSave();
// Tells the page that the game has drawn its first frame (Module.firstFrameMs, the
// page's clock at that moment; the loading bar goes away).
void FirstFrameShown();

}  // namespace web
}  // namespace sw

#endif
