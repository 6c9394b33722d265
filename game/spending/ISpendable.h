#pragma once
// What every building a spend area can buy answers to. A build area sends Unlock with
// its saved state each time it comes up; every area sends JustUnlocked at the moment of
// purchase; an upgrade area sends Upgrade with whether its level is paid.
class ISpendable {
public:
    virtual ~ISpendable() = default;
    // Take the saved state silently: built and working when true, not built when false.
    virtual void Unlock(bool Active) = 0;
    // The live moment of purchase: effects and notifications.
    virtual void JustUnlocked() = 0;
    // True: go up one level and move the upgrade area on; false: nothing.
    virtual void Upgrade(bool Active) = 0;
};
