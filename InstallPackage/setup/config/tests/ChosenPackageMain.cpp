// Entry of test programs whose package configuration is chosen when they start, so that one program
// can be run as each product type. PACKAGE_TYPE holds the ProductType text of the configuration
// (FULL, ADS, OpenAPI...); PACKAGE_VERSION, when set, its version (else 2.4.1); PACKAGE_FULL_GUID,
// when set, the package's own product GUID for the full platform. The program carries no
// configuration resource of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ConfigXmlHandler.h"
#include "base/FileUtils.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char* type = std::getenv("PACKAGE_TYPE");
    if (!type || !*type) {
        std::fprintf(stderr, "PACKAGE_TYPE is not set\n");
        return 2;
    }
    const char* version = std::getenv("PACKAGE_VERSION");
    if (!version || !*version)
        version = "2.4.1";
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    const std::string folder = Base::CFileUtils::GetTempDir();
    const std::string path = folder + "chosen_package.xml";
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SetupClientAndServer>"
                        << "<BrandType><Value>0</Value></BrandType><BrandName><Value>Tavlin</Value></BrandName>"
                        << "<Version><Value>" << version << "</Value></Version><ProductType><Value>" << type
                        << "</Value></ProductType><ProductName><Value>Tavlin Platform</Value></ProductName>"
                        << "<JKN><Value>build0</Value></JKN><CompanyName><Value>Tavlin</Value></CompanyName>"
                        << "<ClientName><Value>TavlinClient.exe</Value></ClientName></SetupClientAndServer>\n";
    if (!config->LoadConfigFile(path)) {
        std::fprintf(stderr, "the configuration of product type %s did not load\n", type);
        return 2;
    }
    if (const char* fullGuid = std::getenv("PACKAGE_FULL_GUID")) {
        const std::string guids = folder + "chosen_package_guids.xml";
        std::ofstream(guids) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PackageGUID><kFull><Value>" << fullGuid
                             << "</Value></kFull></PackageGUID>\n";
        if (!config->LoadProductGUIDFile(guids)) {
            std::fprintf(stderr, "the product GUIDs did not load\n");
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
