#pragma once
// The game as a browser page: the page's life (hidden, closed, shown again) reaches the
// world as focus and pause, the save folder lives in the browser's persistent storage
// and is copied there after every save. Compiled into the web build only.
#ifdef __EMSCRIPTEN__

namespace sw {

class World;

namespace web {

// The folder the save lives in, mounted on the browser's storage before main runs.
constexpr const char* kSaveDir = "/save";

// Hooks the page's visibility and unload events to `world` (which must outlive the page).
void WatchPage(World& world);
// Copies changed files of the save folder to the browser's storage (asynchronously; a
// request while one is running is done after it).
void PersistSave();

}  // namespace web
}  // namespace sw

#endif
