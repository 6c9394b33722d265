#pragma once
// The drawings of the workshop's own icons (a gift, a coin, a lock), offered to content
// as image recipe kinds "gift", "coin" and "lock".
void RegisterItemIcons();
