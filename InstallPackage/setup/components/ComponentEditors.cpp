// The component objects' configuration-file editors and readers, the certificate maker, the text-line
// operations and the stream ports carried over an upgrade. What is set where is decided in
// ConfigEdits (OS-free); here are the run's facts: the install root, the package's product type, the
// user's language, the temporary folder and the resources.
#include <windows.h>

#include <tinyxml2.h>

#include <mutex>

#include "Component.h"
#include "plan/ConfigEdits.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "config/Codes.h"

namespace SetUp {

namespace {

// Every component object's certificates come from one archive in the temporary folder: it is tested
// for and written under this one lock, so concurrent group workers write it once and none of them
// unpacks a half-written file.
std::mutex g_certificateToolMutex;

const char* const kCertificateTool = "OpensslCreateCert.7z";
const int kCertificateToolResource = 399;

// The stream ports belong to the component being installed: the stream media server and the
// streaming gateway carry the same service in folders of their own, and both may be installed in one
// run. Any other object goes by the selected part.
std::string StreamFolder(int componentId, const std::string& installRoot, bool streamServerSelected)
{
    const char* const server = "\\Stream Media Server";
    const char* const gateway = "\\VRX Servers\\Streaming Gateway";
    if (componentId == kComponentStreamMediaServer)
        return installRoot + server;
    if (componentId == kComponentStreamingGateway)
        return installRoot + gateway;
    return installRoot + (streamServerSelected ? server : gateway);
}

} // namespace

// --- configuration-file editors ------------------------------------------------------------------------

bool CComponentImp::SetUpgradeVersion(const std::string& file, const std::string& fromVersion,
                                      const std::string& toVersion)
{
    return Base::CFileUtils::IsFileExist(file) &&
           configedit::EditXmlFile(file, configedit::UpgradeVersionEdits(fromVersion, toVersion));
}

bool CComponentImp::SetDataBaseVersion(const std::string& file, const std::string& version)
{
    return Base::CFileUtils::IsFileExist(file) &&
           configedit::EditXmlFile(file, configedit::DataBaseVersionEdits(version));
}

bool CComponentImp::SetUpgradeInfoPaths(const std::string& file, const std::string& programFolder,
                                        const std::string& dataFolder)
{
    return Base::CFileUtils::IsFileExist(file) &&
           configedit::EditXmlFile(file, configedit::UpgradeInfoPathEdits(programFolder, dataFolder));
}

bool CComponentImp::SetXmlNodeText(const std::string& file, const std::string& element, const std::string& text)
{
    return Base::CFileUtils::IsFileExist(file) && configedit::RunXmlEditor(configedit::NodeTextEditor(file, element, text));
}

bool CComponentImp::SetPostgreSQLPath(const std::string& file)
{
    return configedit::RunXmlEditor(configedit::PostgreSqlPathEditor(file, m_strInstallRoot));
}

bool CComponentImp::UpgradeStorage(const std::string& file, const std::string& dataPath)
{
    return configedit::RunXmlEditor(configedit::StorageEditor(file, GetRun().step.productType, m_strInstallRoot, dataPath));
}

bool CComponentImp::SetLanguageActive(const std::string& file)
{
    return configedit::EditXmlFile(file, configedit::LanguageActiveEdits(GetUserDefaultLangID()));
}

int CComponentImp::GetErrorCode(const std::string& file)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    return configedit::LoadXmlFile(file, document) ? configedit::ReadErrorCode(document) : 0;
}

void CComponentImp::GetRoleAndUserNames(const std::string& file, std::string& roleNames, std::string& userNames)
{
    if (!Base::CFileUtils::IsFileExist(file))
        return;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (configedit::LoadXmlFile(file, document))
        configedit::ReadRoleAndUserNames(document, roleNames, userNames);
}

// --- certificates -------------------------------------------------------------------------------------

bool CComponentImp::CreateServer(const std::string& name, bool internal, std::string& folder)
{
    return MakeServerCertificates(name, internal, folder, *GetRun().actions);
}

bool MakeServerCertificates(const std::string& name, bool internal, std::string& folder, IActionRunner& runner)
{
    const std::string temp = Base::CFileUtils::GetTempDir();
    const std::string archive = temp + kCertificateTool;
    folder = CertificateFolder(temp, name);
    bool toolReady = true;
    {
        std::lock_guard<std::mutex> lock(g_certificateToolMutex);
        if (!Base::CFileUtils::IsFileExist(archive)) {
            toolReady = Base::CFileUtils::liberateFileToTempDir(kCertificateTool, kCertificateToolResource, "ZIP");
            LOG("free resource '%s'", kCertificateTool);
        }
    }
    if (!toolReady) {
        LOG("certificates '%s' not made: the certificate tool could not be written", name.c_str());
        return false;
    }
    if (!Base::CFileUtils::IsFileExist(folder))
        Base::CFileUtils::CreateMultiDir(folder);
    // Certificates of an earlier call must not pass for this call's.
    const std::string server = folder + "\\A-server";
    const std::string distributed = folder + "\\Distributed-Server";
    DeleteFileA(server.c_str());
    DeleteFileA(distributed.c_str());

    LOG("unzip '%s' to [%s]", kCertificateTool, folder.c_str());
    Plan plan;
    plan.Unpack(archive, folder);
    plan.RunBatch(folder, "createCert.bat").Leaves(FilePresent(server));
    if (internal)
        plan.RunBatch(folder, "createInternalCert.bat").Leaves(FilePresent(distributed));
    if (!ExecutePlan("CreateServer", plan, runner).Ok()) {
        LOG("certificates '%s' not made in [%s]", name.c_str(), folder.c_str());
        return false;
    }
    return true;
}

// --- text lines and ports carried over an upgrade --------------------------------------------------------

int CComponent::FindFileLine(const std::string& file, const std::string& text, std::string& line, int start)
{
    std::vector<std::string> lines;
    if (!configedit::ReadLines(file, lines))
        return configedit::kFileUnreadable;
    return configedit::FindLine(lines, text, start, line);
}

bool CComponent::ReplaceFileLine(const std::string& file, const std::string& text, int lineNumber)
{
    std::vector<std::string> lines;
    if (lineNumber < 1 || !configedit::ReadLines(file, lines))
        return false;
    if (!configedit::ReplaceLine(lines, lineNumber, text)) {
        LOG("%s has no line %d; left as it is", file.c_str(), lineNumber);
        return false;
    }
    return configedit::WriteLines(file, lines);
}

bool CComponent::FindAttributeValue(std::string& value, const tinyxml2::XMLElement* element, const std::string& name)
{
    return configedit::FindAttributeValue(value, element, name);
}

void CComponent::GetStreamDataPort(StreamPortBackup& record)
{
    const std::string folder = StreamFolder(m_nComponentId, m_strInstallRoot, GetRun().streamSelected);
    configedit::ReadStreamPorts(folder + "\\stream.xml", folder + "\\plugin_config.xml", record);
}

void CComponent::SetStreamConfigPort()
{
    const std::string folder = StreamFolder(m_nComponentId, m_strInstallRoot, GetRun().streamSelected);
    configedit::WriteStreamPorts(folder + "\\conf\\config.properties", folder + "\\bin\\plugin_config.xml",
                                 m_streamPortBackup);
}

bool CPropertiesFile::SetPropertiesValue(const std::string& key, const std::string& value)
{
    // The owner's line search finds a key anywhere in a line; a property is set only on the line
    // that sets exactly this key.
    return configedit::SetPropertyValue(m_strPath, key, value);
}

} // namespace SetUp
