/*
 * Makes the two process-wide objects on first call and never deletes them, so pointers stay valid.
 */
#include "InstallState.h"

namespace SetUp {

CInstallState* CInstallState::GetInstance()
{
    static CInstallState* instance = new CInstallState();
    return instance;
}

CInstallScope* CInstallScope::GetInstance()
{
    static CInstallScope* instance = new CInstallScope();
    return instance;
}

} // namespace SetUp
