#pragma once
// What the native tests of the component steps' plans share: the facts of a run on the root "C:\P"
// (the installer in "D:\setup", its temporary folder "C:\T\"), and the look-ups into a plan's
// descriptions.
#include <algorithm>
#include <string>
#include <vector>

#include "components/StepRules.h"
#include "config/Codes.h"

namespace stepplans {

inline SetUp::StepFacts Facts(bool repair, bool upgrade, const std::string& installed,
                              int installType = SetUp::kInstallTypeNormal)
{
    SetUp::StepFacts facts;
    facts.root = "C:\\P";
    facts.repair = repair;
    facts.upgrade = upgrade;
    facts.installedVersion = installed;
    facts.installType = installType;
    facts.productType = SetUp::kProductFull;
    facts.programFolder = "D:\\setup";
    facts.tempFolder = "C:\\T\\";
    return facts;
}

// The facts of a first installation, a repair and an upgrade, with the version installed (the
// package's own on a first installation) and the install type.
inline SetUp::StepFacts FirstInstallFacts(const std::string& installed, int installType = SetUp::kInstallTypeNormal)
{
    return Facts(false, false, installed, installType);
}

inline SetUp::StepFacts RepairFacts(const std::string& installed, int installType = SetUp::kInstallTypeNormal)
{
    return Facts(true, false, installed, installType);
}

inline SetUp::StepFacts UpgradeFacts(const std::string& installed, int installType = SetUp::kInstallTypeNormal)
{
    return Facts(false, true, installed, installType);
}

// Whether one of the lines is the line.
inline bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether one of the lines contains the text.
inline bool Mentions(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

} // namespace stepplans
