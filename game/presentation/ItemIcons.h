#pragma once
// The drawings of the workshop's own icons, offered to content as image recipe kinds: the
// four carried kinds "gift", "hatbox", "basket" and "ingots", each a shape of its own so
// that they tell apart at a glance whatever their colour, "coin" and "lock"; and "snow"
// {seed, tiles}, the yard's packed snow (a noise recipe in the snow's colours).
void RegisterItemIcons();
