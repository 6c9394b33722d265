#pragma once
// The drawings of the workshop's own icons (a gift, a coin, a lock), offered to content
// as image recipe kinds "gift", "coin" and "lock"; and "snow" {seed, tiles}, the yard's
// packed snow (a noise recipe in the snow's colours).
void RegisterItemIcons();
