// The removal of the platform servers (part 0 of the full package) by the engine, against the same
// removal done directly:
//   engine   the silent removal's operation, waited for on this thread, and the clean-up after it: the
//            platform's programs ended, every installed component removed through its own steps (its
//            stop and uninstall scripts, its services, its programs, its folder), the uninstall entry
//            deleted, then the data, the install folder, the public data folder and the start-menu folder;
//   direct   every service whose program lies below the install root stopped (its program ended when it
//            does not stop) and deleted, every program there ended, the install root, the product's public
//            data folder and its uninstall entry deleted.
//
// Before each side the engine installs the platform servers from the full test package (not timed); the
// installation must end without a failure and with every service of its components registered. Both
// sides must leave no service of the components, no install root and no uninstall entry: else the
// benchmark fails, with the installer's own lines saying what failed (its log stays in
// C:\uninstall bench\log of the prefix). The sides take turns at going first.
//
// The engine's median must stay within kLimitFactor of the direct work's.
//
//   uninstall_bench [rounds, default 3]    (run under Wine; one line per round, then the medians;
//                                           exit 1 when a side failed or the engine is too slow)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "PlatformBench.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "components/ComponentTable.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/VCRedist.h"
#include "engine/Deployment.h"
#include "engine/ProcessMgr.h"

namespace {

using namespace bench;

const std::string kBench = "C:\\uninstall bench";
const std::string kRoot = kBench + "\\Platform";
const std::string kLogDir = kBench + "\\log";
const std::string kDataPath = kRoot + "\\DBData";

// The engine may take at most this much longer than the same removal done directly: what it adds of its
// own (the scripts the components' steps run, checks, bounded waits, the recycle bin, the log) must stay
// small beside the work.
constexpr double kLimitFactor = 1.2;

// The services of the platform servers' components that carry an archive, as their install scripts register
// them (the legacy central server has none: its steps find no folder).
std::vector<std::string> PlatformServices()
{
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    std::vector<std::string> services;
    for (int id : SetUp::CProcessMgr::GetInstance()->GetComponentsOfParts({SetUp::kPartPlatformServers})) {
        if (!SetUp::FindDeploymentRow(id))
            continue;
        const SetUp::ComponentRow& row = SetUp::Row(id);
        if (row.streamServices)
            services.push_back(SetUp::MainStreamService(brandType));
        else
            services.insert(services.end(), row.services.begin(), row.services.end());
    }
    return services;
}

std::string PublicDataFolder()
{
    return Base::CFileUtils::GetPublicDir() + SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" +
           Base::CFileUtils::GetProductGUID(SetUp::kProductFull);
}

bool Registered()
{
    SetUp::CRegeditInfo registry;
    return registry.ProductKeyExists(SetUp::kProductFull);
}

// What a removal left: services of the components, the install root, the uninstall entry. "" when nothing.
std::string Left(const std::vector<std::string>& services)
{
    std::string left;
    for (const std::string& service : services)
        if (Base::CServerManager::GetInstance()->isServiceExist(service))
            left += (left.empty() ? "" : ", ") + std::string("the service ") + service;
    if (GetFileAttributesW(Base::StringToWString(kRoot).c_str()) != INVALID_FILE_ATTRIBUTES)
        left += (left.empty() ? "" : ", ") + kRoot;
    if (Registered())
        left += (left.empty() ? "" : ", ") + std::string("the uninstall entry");
    return left;
}

// The direct side: the same services and folders removed without the engine.
void DirectRemoval(std::string& problem)
{
    const std::wstring root = Base::StringToWString(kRoot);
    problem = RemoveServicesBelow(root);
    const std::string programs = EndProgramsBelow(root);
    if (!programs.empty())
        problem += (problem.empty() ? "" : "; ") + std::string("programs still running: ") + programs;
    RemoveTree(kRoot);
    RemoveTree(PublicDataFolder());
    SetUp::CProcessMgr::GetInstance()->deleteUninstallRegistry(SetUp::kProductFull, false);
}

enum Side { kEngine, kDirect };
const char* const kSideNames[] = {"engine", "direct"};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    PreparePlatformRun(kBench, kLogDir, kDataPath);

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setProcessValueFunc([](int) {});
    engine->setInstallFinishedFunc([] {});
    const std::vector<std::string> services = PlatformServices();

    std::vector<double> times[2], ratios;
    std::vector<std::string> failures;
    for (int round = 1; round <= rounds && failures.empty(); ++round) {
        double seconds[2] = {};
        std::string order;
        for (int turn = 0; turn < 2 && failures.empty(); ++turn) {
            const Side side = static_cast<Side>((round - 1 + turn) % 2);
            const std::string where = "round " + std::to_string(round) + ", " + kSideNames[side] + ": ";
            order += std::string(turn ? ", " : "") + kSideNames[side];
            std::string problem;
            DirectRemoval(problem);
            const std::string before = Left(services);
            if (!problem.empty() || !before.empty()) {
                failures.push_back(where + "the machine was not reset: " + problem + " " + before);
                break;
            }
            LOG("uninstall_bench: round %d, %s: installing", round, kSideNames[side]);
            size_t recorded = engine->GetFailures().size();
            SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateNone);
            engine->install({SetUp::kPartPlatformServers}, kRoot, true);
            std::vector<std::string> found = engine->GetFailures();
            for (size_t i = recorded; i < found.size(); ++i)
                failures.push_back(where + "the installation: " + found[i]);
            for (const std::string& service : services)
                if (!Base::CServerManager::GetInstance()->isServiceExist(service))
                    failures.push_back(where + "the installation left the service " + service + " unregistered");
            if (!failures.empty())
                break;

            LOG("uninstall_bench: round %d, %s: removing", round, kSideNames[side]);
            recorded = engine->GetFailures().size();
            const auto start = Clock::now();
            if (side == kEngine) {
                SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRemove);
                if (!engine->uninstall(true))
                    failures.push_back(where + "no installation found to remove");
                engine->cleanupAfterUninstall();
            } else {
                DirectRemoval(problem);
                if (!problem.empty())
                    failures.push_back(where + problem);
            }
            seconds[side] = Seconds(Clock::now() - start);
            found = engine->GetFailures();
            for (size_t i = recorded; i < found.size(); ++i)
                failures.push_back(where + found[i]);
            const std::string left = Left(services);
            if (!left.empty())
                failures.push_back(where + "left " + left);
        }
        if (!failures.empty())
            break;
        for (int side = 0; side < 2; ++side)
            times[side].push_back(seconds[side]);
        ratios.push_back(seconds[kEngine] / seconds[kDirect]);
        std::printf("round %d: engine %.2f s, direct %.2f s; engine / direct %.2f (%s)\n", round, seconds[kEngine],
                    seconds[kDirect], ratios.back(), order.c_str());
        std::fflush(stdout);
    }
    std::string problem;
    DirectRemoval(problem);

    int status = 0;
    if (!ratios.empty()) {
        const double ratio = Median(ratios);
        std::printf("engine median:         %.2f s\n", Median(times[kEngine]));
        std::printf("direct median:         %.2f s  (the same services and folders removed without the engine)\n",
                    Median(times[kDirect]));
        std::printf("engine / direct:       %.2f  (median of %d rounds)\n", ratio, static_cast<int>(ratios.size()));
        const bool within = ratio <= kLimitFactor;
        std::printf("limit check: %s (engine / direct %.2f, at most %.2f)\n", within ? "PASS" : "FAIL", ratio,
                    kLimitFactor);
        if (!within)
            status = 1;
    }
    if (!failures.empty()) {
        status = 1;
        for (const std::string& failure : failures)
            std::printf("uninstall_bench FAILED: %s\n", failure.c_str());
    }
    std::fflush(stdout);
    Base::CLog::GetInstance()->Stop();
    RemoveTree(kBench + "\\temp");
    Base::ExitProgram(status);
}
