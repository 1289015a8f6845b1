#pragma once
// Stand-in of the package configuration for the process tests: brand name and product type are set
// by the tests.
#include <string>

namespace SetUp {

class CConfigXmlHandler {
public:
    static CConfigXmlHandler* GetInstance();
    int GetProductType() const { return m_productType; }
    std::string GetBrandName() const { return m_brandName; }

    void SetForTest(int productType, const std::string& brandName)
    {
        m_productType = productType;
        m_brandName = brandName;
    }

private:
    int m_productType = 10;
    std::string m_brandName = "Tuvo";
};

} // namespace SetUp
