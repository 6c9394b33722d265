#pragma once
// The memory SQLite works in. This system's SQLite is built without its own per-connection
// block cache, so every statement step would reach the heap; instead, blocks SQLite frees
// are kept by size and handed out again. A commit makes and drops the same few blocks
// every time, so once the store has warmed up a frame's commit allocates nothing.

namespace sw {

// Installs the recycling allocator under SQLite, once per process; it must run before
// SQLite starts (the settings store calls it before opening a database). Sanitizer
// builds leave SQLite on the plain heap so its accesses stay checked. True when the
// allocator is in place.
bool InstallSqliteMemory();

}  // namespace sw
