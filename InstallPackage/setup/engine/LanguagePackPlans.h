#pragma once
// The language pack's decisions: from the installations found and the folders its archives gave,
// the plan of each stage. OS-free; LanguagePack.cpp runs the plans.
#include <string>

#include "plan/Plan.h"

namespace SetUp {

// A location read from the registry ("InstallLocation"; empty when the product is not installed).
struct LanguagePackTarget {
    const char* name; // for the log: "full platform", "ADS installation", ...
    std::string location;
};

// What the installer's temporary folder T holds after the unpacking stage.
struct LanguagePackSources {
    std::string temp;            // T, with its trailing backslash
    bool language = false;       // T + "Language" exists
    bool agentLanguage = false;  // T + "Language\TuvoAgent\translations" exists
    bool clientLanguage = false; // T + "ClientLanguage" exists
    bool refresher = false;      // T + "Skelby\Skelby.bat" exists
};

// The copy of a translation folder into an installation; generous for a slow disk, but never endless.
constexpr unsigned long kLanguageCopyTimeoutMs = 10 * 60 * 1000;
// The refresher bounds its own requests (25 s in all); this bound only catches a refresher that hangs.
constexpr unsigned long kLanguageRefreshTimeoutMs = 90 * 1000;

// Stage 1: the three archives, each into its folder of T (the two small ones may run beside the large one).
Plan LanguageUnpackPlan(const std::string& temp);
Plan SmallArchivesUnpackPlan(const std::string& temp);

// Stage 2, for each platform in turn (the full platform, then the WyfeVarnet one): the translations
// copied over its "VRX Servers" folder, then its language list refreshed.
Plan PlatformLanguagePlan(const LanguagePackTarget& platform, const LanguagePackSources& sources);
// Stage 3: the ADS agent's translations.
Plan AgentLanguagePlan(const LanguagePackTarget& ads, const LanguagePackSources& sources);
// Stages 4 and 5: the desktop client's translations, for all users and for the current user.
Plan ClientLanguagePlan(const LanguagePackTarget& client, const LanguagePackSources& sources);

} // namespace SetUp
