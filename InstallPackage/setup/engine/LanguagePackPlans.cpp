// The language pack's stage plans. Every action is best effort: the operation always goes on, so
// that each installation gets what can be given to it and the bar reaches 100 %.
#include "LanguagePackPlans.h"

#include "plan/ComponentCommands.h"
#include "base/Log.h"

namespace SetUp {

namespace {

// A location read from the registry goes into cmd lines that may run elevated; the current user's
// part of the registry is writable by that user. A value that cmd cannot carry inside double quotes
// is refused and the installation is left alone.
bool Usable(const LanguagePackTarget& target)
{
    if (target.location.empty())
        return false;
    if (!Base::IsCmdQuotable(target.location)) {
        LOG("install location of the %s refused: '%s' cannot be passed to the command interpreter safely; "
            "nothing is copied there",
            target.name, target.location.c_str());
        return false;
    }
    return true;
}

bool SourceReady(bool present, const std::string& source, const char* archive)
{
    if (!present)
        LOG("'%s' does not exist (%s did not unpack): nothing to copy from it", source.c_str(), archive);
    return present;
}

} // namespace

Plan LanguageUnpackPlan(const std::string& temp)
{
    return Plan().Unpack(temp + "Language.7z", temp + "Language").BestEffort();
}

Plan SmallArchivesUnpackPlan(const std::string& temp)
{
    Plan plan;
    plan.Unpack(temp + "ClientLanguage.7z", temp + "ClientLanguage").BestEffort();
    plan.Unpack(temp + "Skelby.7z", temp + "Skelby").BestEffort();
    return plan;
}

Plan PlatformLanguagePlan(const LanguagePackTarget& platform, const LanguagePackSources& sources)
{
    Plan plan;
    if (!Usable(platform))
        return plan;
    const std::string language = sources.temp + "Language";
    const std::string servers = platform.location + "\\VRX Servers";
    if (SourceReady(sources.language, language, "Language.7z"))
        plan.CopyTree(language, servers, commands::WaitForCmd("xcopy /E /Y /I", language, servers))
            .Within(kLanguageCopyTimeoutMs)
            .BestEffort();
    if (sources.refresher)
        plan.RunBatch(sources.temp + "Skelby", "Skelby.bat", servers + "\\Web Service\\Nginx\\conf")
            .Within(kLanguageRefreshTimeoutMs)
            .BestEffort();
    else
        LOG("Skelby.bat is missing (Skelby.7z did not unpack): the language list of the %s is not refreshed",
            platform.name);
    return plan;
}

Plan AgentLanguagePlan(const LanguagePackTarget& ads, const LanguagePackSources& sources)
{
    // The agent's translations are the agent folder of the language archive, the same files a
    // platform's agent gets in stage 2.
    Plan plan;
    const std::string agent = sources.temp + "Language\\TuvoAgent\\translations";
    if (Usable(ads) && SourceReady(sources.agentLanguage, agent, "Language.7z"))
        plan.CopyTree(agent, ads.location + "\\VRX Servers\\TuvoAgent\\translations")
            .Within(kLanguageCopyTimeoutMs)
            .BestEffort();
    return plan;
}

Plan ClientLanguagePlan(const LanguagePackTarget& client, const LanguagePackSources& sources)
{
    Plan plan;
    const std::string clientLanguage = sources.temp + "ClientLanguage";
    if (Usable(client) && SourceReady(sources.clientLanguage, clientLanguage, "ClientLanguage.7z"))
        plan.CopyTree(clientLanguage, client.location + "\\Client").Within(kLanguageCopyTimeoutMs).BestEffort();
    return plan;
}

} // namespace SetUp
