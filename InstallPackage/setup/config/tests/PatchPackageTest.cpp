// Install modes of a patch package (version 2.4.1.patch2).
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "ConfigXmlHandler.h"
#include "Fixtures.h"
#include "ModeMgr.h"

using namespace SetUp;

// Registers one product version at a time under the GUID stored at key 0, has the mode manager
// detect the install mode and compares it with the table: 2.4.1.patch2 itself gives 2, the later
// 2.4.1.patch3 gives 6.
TEST(PatchPackage, InstallModes)
{
    ASSERT_EQ("2.4.1.patch2", CConfigXmlHandler::GetInstance()->GetVersion());
    const struct {
        const char* registered;
        int mode;
    } cases[] = {{"2.4.1.patch1", 7}, {"2.4.1", 7}, {"2.4.0", 8}, {"2.4.1.patch2", 2}, {"2.4.1.patch3", 6}};
    for (const auto& c : cases) {
        RegisteredProducts products;
        products.Add(g_mapProductGUID.at(0), c.registered);
        CModeMgr::GetInstance()->DetectInstallMode();
        EXPECT_EQ(c.mode, CModeMgr::GetInstance()->GetRunMode()) << c.registered;
    }
}
