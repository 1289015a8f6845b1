// Component steps that this build does not carry yet. Each body only says so in the log: the
// dispatch must never take a missing step for one that ran. A step that is built elsewhere in this
// folder takes its line out of this file.
#include "engine/Component.h"

#define STEP_NOT_AVAILABLE(Class, Step)                                                                                \
    void SetUp::Class::Step()                                                                                          \
    {                                                                                                                  \
        ::SetUp::LogStepNotAvailable(#Class "::" #Step, m_nComponentId);                                               \
    }

// Install and removal steps of the platform components.
STEP_NOT_AVAILABLE(CComponent, DBUpgradeInstalled)

// The ADS package.
STEP_NOT_AVAILABLE(CADSComponent, DatabaseInstalling)
STEP_NOT_AVAILABLE(CADSComponent, DatabaseInstalled)
STEP_NOT_AVAILABLE(CADSComponent, DBUpgradeInstalled)
STEP_NOT_AVAILABLE(CADSComponent, ADSInstalling)
STEP_NOT_AVAILABLE(CADSComponent, ADSInstalled)
STEP_NOT_AVAILABLE(CADSComponent, WatchDogInstalling)
STEP_NOT_AVAILABLE(CADSComponent, WatchDogInstalled)
