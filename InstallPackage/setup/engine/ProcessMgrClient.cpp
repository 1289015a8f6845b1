// The client-only install: the desktop-client package's installation of the client and its player, its
// stages on the engine's runner (ClientInstallOperation.h).
#include <memory>

#include "ClientInstallOperation.h"
#include "InstallStages.h"
#include "ProcessMgr.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/Version.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/MenuAndDesk.h"
#include "config/RegeditInfo.h"
#include "RunGather.h"

namespace SetUp {

std::shared_ptr<OperationRun> CProcessMgr::InstallClient(const std::string& installRoot, bool wait,
                                                         const InstallCompletion& completion)
{
    const std::shared_ptr<OperationRun> operation = BeginOperation("install", wait);
    operation->completion = completion;
    m_strInstallPath = installRoot;
    // Decided here, once: the run, the stages and their total; the worker runs them.
    PrepareClientOperation(*operation, installRoot);

    // The record of what this operation begins, before its first change.
    const std::vector<int> parts = {kPartClient};
    RunRecordStart start;
    start.operation = "install";
    start.root = installRoot;
    start.parts = parts;
    start.components = GetComponentsOfParts(parts);
    start.created = FoldersToCreate(installRoot, std::string(), start.components);
    operation->Runner().Begin(InstallRunRecordPath(), start);

    StartWorker([this, operation] { RunOwnOperation(operation); }, wait);
    return operation;
}

void CProcessMgr::installClient(const std::string& installRoot, bool wait)
{
    InstallClient(installRoot, wait);
}

// The client-only installation's stages as this engine does them, for one install root.
class ClientInstallStepsOfEngine : public IClientInstallSteps {
public:
    ClientInstallStepsOfEngine(CProcessMgr& engine, std::string installRoot, OperationRun& operation)
        : m_engine(engine), m_root(std::move(installRoot)), m_batches(engine.installComponents(m_root, operation)),
          m_operation(operation)
    {}
    bool Runtimes() override { return m_engine.installRuntimeLibraries(m_operation); }
    BatchWork Batch(const ComponentBatch& batch) override { return m_batches(batch); }
    void InitData() override { m_engine.initData(m_root, m_operation.run); }
    void Player() override { m_engine.installPelvane(m_root, m_operation.run); }
    void UninstallEntry() override { m_engine.writeUninstallRegistry(m_root); }
    void Shortcuts() override { m_engine.createShortcuts(m_root, {kPartClient}, m_operation); }
    void OlderMsiClientEntry() override { m_engine.DeleteOlderMsiClientEntry(); }

private:
    CProcessMgr& m_engine;
    std::string m_root;
    BatchWorkOf m_batches;
    // The operation whose run the steps share: its shortcut stage reads what its group threads unpacked.
    OperationRun& m_operation;
};

void CProcessMgr::PrepareClientOperation(OperationRun& operation, const std::string& installRoot)
{
    // The run every component object of the operation shares, gathered once.
    operation.Hold(GatherRun(installRoot));
    auto steps = std::make_shared<ClientInstallStepsOfEngine>(*this, installRoot, operation);
    operation.works = steps;
    operation.operation = ClientInstallOperation(ComponentPlan({kPartClient}, operation.run->step), *steps);
    auto watch = std::make_shared<Base::CStopWatch>();
    OperationRun* self = &operation;
    operation.operation.ended = [self, watch](RunEnd, bool) {
        LOG("product [%d] install time = [%d]", CConfigXmlHandler::GetInstance()->GetProductType(),
            watch->ElapsedSeconds());
        self->Outcome().Finish();
    };
    operation.SetStageTotal(operation.operation.StageTotal());
}

void CProcessMgr::installClientProcess(std::string installRoot)
{
    // The client's installation, decided and run on the calling thread as an operation of its own, which it
    // holds: installClient's own worker runs the operation installClient decided (RunOwnOperation).
    const std::shared_ptr<OperationRun> operation = BeginOperation("install", IsWait());
    PrepareClientOperation(*operation, installRoot);
    RunOwnOperation(operation);
}

void CProcessMgr::RemoveClientShortcuts()
{
    CCharacterMgr* texts = CCharacterMgr::GetInstance();
    const std::wstring displayName =
        Base::StringToWString(CConfigXmlHandler::GetInstance()->MakeDisplayNameA(-1, false));
    const std::wstring client = Base::FormatWString(texts->GetString("zirkproclient").c_str(), displayName.c_str());
    const std::wstring uninstaller =
        Base::FormatWString(texts->GetString("uninstallzirkclient").c_str(), displayName.c_str());
    struct Shortcut {
        bool desktop;
        std::wstring name;
        const char* folder; // the start menu's program folder; empty: the product's
    };
    const Shortcut shortcuts[] = {
        {true, client, ""},
        {true, L"Pelvane", ""},
        {false, uninstaller, ""},
        {false, client, ""},
        {false, L"Pelvane", "Pelvane"},
    };
    if (!m_pMenuAndDesk)
        m_pMenuAndDesk = std::make_shared<CMenuAndDesk>(m_strInstallPath);
    for (const Shortcut& shortcut : shortcuts) {
        if (!m_pMenuAndDesk->DeleteShortcut(shortcut.desktop, shortcut.name, shortcut.folder))
            LOG("the shortcut %s could not be removed", Base::WStringToString(shortcut.name).c_str());
    }
    LOG("the client's shortcuts of the earlier installation are removed");
}

void CProcessMgr::DeleteOlderMsiClientEntry()
{
    // An older MSI-based client leaves an entry of its own; it goes unless it is this very version.
    if (!m_pRegeditInfo)
        m_pRegeditInfo = std::make_shared<CRegeditInfo>();
    const auto msi = g_mapProductGUID.find(kProductClientMsi);
    const std::string msiVersion =
        msi == g_mapProductGUID.end() ? std::string() : m_pRegeditInfo->GetDisplayVersionByGuid(msi->second);
    if (!Base::CompareVersionMask(msiVersion, CConfigXmlHandler::GetInstance()->GetVersion(), 1))
        deleteUninstallRegistry(kProductClientMsi, true);
}

} // namespace SetUp
