// The start page over an installation that did not finish (the program was ended halfway): Install Now
// goes on with that installation, as the silent installation does. Its root, data path and parts replace
// the page's; the units it installed are kept (the engine leaves them), the ones it began are done again,
// and the data path is cleared only where the unfinished run created it and began the database there.
#include "StartDlg.h"

#include <algorithm>

#include "PageText.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "controls/TipDlg.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecordFile.h"
#include "run/InstallFolders.h"
#include "engine/RunGather.h"

namespace {

bool Has(const std::vector<int>& parts, int part)
{
    return std::find(parts.begin(), parts.end(), part) != parts.end();
}

bool IsPlatformFamily(int productType)
{
    return productType == SetUp::kProductFull || productType == SetUp::kProductVarnetPro ||
           productType == SetUp::kProductVarnetLite || productType == SetUp::kProductWyfeVarnet;
}

} // namespace

void CStartDlg::FindUnfinishedInstallation()
{
    m_completion = SetUp::InstallCompletion();
    // The language pack keeps no record; a take-over of a product of the upgrade list is no first
    // installation to complete.
    if (m_productType == SetUp::kProductLanguage || m_upgradeConfig)
        return;
    // Its record is believed only for the folders this page offers by default (those of the killed run
    // when it was started from here or silently), never for a root or data path only the record names.
    const CString brand(Base::StringToWString(m_brandName));
    CString program = m_programFolder + L"\\" + brand;
    if (m_productType == SetUp::kProductClient && !SetUp::CInstallScope::GetInstance()->IsAllUsers()) {
        wchar_t profile[1024] = {};
        const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, 1024);
        program = CString(length < 1024 ? profile : L"") + L"\\AppData\\Roaming\\" + brand;
    }
    CString data = m_dataFolder + L"\\" + brand;
    if (m_productType != SetUp::kProductSac && m_productType != SetUp::kProductCalderin)
        data += L"\\VRX Servers\\PGData";
    std::vector<std::string> notBelieved;
    m_completion = SetUp::InstallToComplete(SetUp::BelievedOperations(
        SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(SetUp::InstallRunRecordPath())).Unfinished(),
        SetUp::RunRecordTrust(Base::WStringToString(program), Base::WStringToString(data)), notBelieved));
    for (const std::string& line : notBelieved)
        LOG("%s: Install Now does not act on it", line.c_str());
    if (m_completion.completes)
        LOG("the installation into %s did not finish: Install Now completes it",
            m_completion.start.root.c_str());
}

void CStartDlg::TakeUpUnfinishedInstallation(std::vector<int>& parts)
{
    if (!m_completion.completes)
        return;
    LOG("%s", SetUp::InstallCompletionLine(m_completion, SetUp::GetComponentName).c_str());
    m_programFolder = CString(Base::StringToWString(m_completion.start.root));
    if (!m_completion.start.dataPath.empty())
        m_dataFolder = CString(Base::StringToWString(m_completion.start.dataPath));
    if (m_completion.start.parts.empty())
        return;
    parts = m_completion.start.parts;
    // The part flags follow the parts completed, not the page's boxes.
    if (IsPlatformFamily(m_productType)) {
        SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
        mode->SetServerSelected(Has(parts, SetUp::kPartPlatformServers));
        mode->SetClientSelected(Has(parts, SetUp::kPartClient));
        mode->SetStreamServerSelected(Has(parts, SetUp::kPartStreamMediaServer));
        mode->SetDatabaseSetSelected(Has(parts, SetUp::kPartDatabaseOnly));
    }
}

bool CStartDlg::PrepareCompletion()
{
    // As the silent installation does.
    if (SetUp::EndProgramsAndClearDataPath(m_completion, Base::CStringToString(m_programFolder),
                                           Base::CStringToString(m_dataFolder)))
        return true;
    CTipDlg box(nullptr);
    box.SetMessageText(Pages::Text("delfolderfailtip"));
    box.DoModal();
    return false;
}
