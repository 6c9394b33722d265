#pragma once
// A short buzz of the device's vibrator as feedback, given only while the player's
// vibration switch is on and only where the device has a vibrator.
namespace sw {
class World;
}

namespace SharedUI {

class Vibration {
public:
    static void Pulse(sw::World& world, float strength, unsigned ms);
};

}  // namespace SharedUI
