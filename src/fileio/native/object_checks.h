#pragma once
// The checks of a read scene's objects that mend in place (faulty skins
// removed, bad layer elements and shapes emptied). Their messages are kept
// apart from the read's status, so that the read does not take them for a
// failure, and join it as warnings once the read stands: a read that
// answers true never leaves an error behind.

#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmScene;
class OzmStatus;

class OzmRepairingObjectChecks
{
public:
    OzmRepairingObjectChecks() = default;
    OzmRepairingObjectChecks(const OzmRepairingObjectChecks&) = delete;
    OzmRepairingObjectChecks& operator=(const OzmRepairingObjectChecks&) = delete;
    ~OzmRepairingObjectChecks();

    void Run(OzmScene& scene);
    // Each message as a warning of status, as many as its text holds.
    void Report(OzmStatus& status) const;

private:
    OzmArray<OzmString*> mMessages;
};
