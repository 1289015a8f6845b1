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
STEP_NOT_AVAILABLE(CComponent, DatabaseInstalled)
STEP_NOT_AVAILABLE(CComponent, DBUpgradeInstalled)
STEP_NOT_AVAILABLE(CComponent, ClientInstalling)
STEP_NOT_AVAILABLE(CComponent, ClientInstalled)
STEP_NOT_AVAILABLE(CComponent, WatchDogInstalling)
STEP_NOT_AVAILABLE(CComponent, WatchDogInstalled)
STEP_NOT_AVAILABLE(CComponent, JreInstalling)
STEP_NOT_AVAILABLE(CComponent, JreInstalled)
STEP_NOT_AVAILABLE(CComponent, NodejsInstalling)
STEP_NOT_AVAILABLE(CComponent, NodejsInstalled)
STEP_NOT_AVAILABLE(CComponent, RedisInstalling)
STEP_NOT_AVAILABLE(CComponent, RedisInstalled)
STEP_NOT_AVAILABLE(CComponent, MinioInstalling)
STEP_NOT_AVAILABLE(CComponent, MinioInstalled)
STEP_NOT_AVAILABLE(CComponent, BrevantInstalling)
STEP_NOT_AVAILABLE(CComponent, BrevantInstalled)
STEP_NOT_AVAILABLE(CComponent, OpenDataServerInstalling)
STEP_NOT_AVAILABLE(CComponent, OpenDataServerInstalled)
STEP_NOT_AVAILABLE(CComponent, SacInstalling)
STEP_NOT_AVAILABLE(CComponent, SacInstalled)
STEP_NOT_AVAILABLE(CComponent, MdbInstalling)
STEP_NOT_AVAILABLE(CComponent, MdbInstalled)
STEP_NOT_AVAILABLE(CComponent, initDatabase)
STEP_NOT_AVAILABLE(CComponent, InstallPelvane)
STEP_NOT_AVAILABLE(CComponent, DatabaseUninstalling)
STEP_NOT_AVAILABLE(CComponent, DatabaseUninstalled)
STEP_NOT_AVAILABLE(CComponent, ClientUninstalling)
STEP_NOT_AVAILABLE(CComponent, ClientUninstalled)
STEP_NOT_AVAILABLE(CComponent, WatchDogUninstalling)
STEP_NOT_AVAILABLE(CComponent, WatchDogUninstalled)
STEP_NOT_AVAILABLE(CComponent, JreUninstalling)
STEP_NOT_AVAILABLE(CComponent, NodejsUninstalling)
STEP_NOT_AVAILABLE(CComponent, RedisUninstalling)
STEP_NOT_AVAILABLE(CComponent, MinioUninstalling)
STEP_NOT_AVAILABLE(CComponent, BrevantUninstalling)
STEP_NOT_AVAILABLE(CComponent, OpenDataServerUninstalling)
STEP_NOT_AVAILABLE(CComponent, WyfeVideoSDKUninstalling)
STEP_NOT_AVAILABLE(CComponent, SacUninstalling)
STEP_NOT_AVAILABLE(CComponent, SacUninstalled)
STEP_NOT_AVAILABLE(CComponent, MdbUninstalling)
STEP_NOT_AVAILABLE(CComponent, CalderinUninstalling)

// The ADS package.
STEP_NOT_AVAILABLE(CADSComponent, DatabaseInstalling)
STEP_NOT_AVAILABLE(CADSComponent, DatabaseInstalled)
STEP_NOT_AVAILABLE(CADSComponent, DBUpgradeInstalled)
STEP_NOT_AVAILABLE(CADSComponent, ADSInstalling)
STEP_NOT_AVAILABLE(CADSComponent, ADSInstalled)
STEP_NOT_AVAILABLE(CADSComponent, WatchDogInstalling)
STEP_NOT_AVAILABLE(CADSComponent, WatchDogInstalled)

// The Calderin package.
STEP_NOT_AVAILABLE(CCalderinComponent, CalderinCorePreInstall)
STEP_NOT_AVAILABLE(CCalderinComponent, CalderinCoreInstall)
STEP_NOT_AVAILABLE(CCalderinComponent, WebServicePreInstall)
STEP_NOT_AVAILABLE(CCalderinComponent, WebServiceInstall)
STEP_NOT_AVAILABLE(CCalderinComponent, CalderinDataPreInstall)
STEP_NOT_AVAILABLE(CCalderinComponent, CalderinDataInstall)
STEP_NOT_AVAILABLE(CCalderinComponent, MongoDBPreInstall)
STEP_NOT_AVAILABLE(CCalderinComponent, MongoDBInstall)
