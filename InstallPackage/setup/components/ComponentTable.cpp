// The component steps' data. A new component's steps start here: its row, then its plans.
#include "ComponentTable.h"

#include <algorithm>
#include <utility>

#include "config/Catalogue.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
const char* const kCrashMonitor = "CrashServerDamon.exe";

std::vector<ComponentRow> MakeRows()
{
    std::vector<ComponentRow> rows;

    // The database: its service runs the cluster in the data path the user chose. bin\InstallService.bat
    // registers it with that path (DatabasePlans.cpp).
    ComponentRow database;
    database.id = kComponentDatabase;
    database.folder = "VRX Servers\\PostgreSQL11.8";
    database.archive = {"PostgreSQL11.8.7z", 240, DeployBase::kServers};
    database.services = {"PostgreSQL"};
    database.processes = {"bin\\pg_ctl.exe", "bin\\postgres.exe", "bin\\psql.exe"};
    rows.push_back(database);

    // The database upgrade tool: no service. The installer never ends its tool, which may be converting
    // the database's data.
    ComponentRow upgradeTool;
    upgradeTool.id = kComponentDbUpgradeTool;
    upgradeTool.folder = "VRX Servers\\DBUpgradeTool";
    rows.push_back(upgradeTool);

    ComponentRow sms;
    sms.id = kComponentSms;
    sms.folder = "VRX Servers\\VRX";
    sms.services = {"VRX"};
    sms.processes = {"VRX.exe", kCrashMonitor};
    sms.keptFiles = {
        {"maintain\\DefaultCert\\A-server", {"1.01.000", kInstalledIsVersionOrNewer}},
        {"maintain\\Storage.xml", {"1.03.000", kInstalledIsVersionOrNewer}},
    };
    sms.certificate = {"VRX", true, "maintain\\DefaultCert", {"A-server"}};
    sms.script = "install.bat";
    sms.scriptParameter = ""; // the script knows its service
    rows.push_back(sms);

    const std::string sysScripts = "META_INFO\\SYS\\runtime_script\\";
    ComponentRow sys;
    sys.id = kComponentSys;
    sys.folder = "VRX Servers\\SYS";
    sys.archive = {"SYS.7z", 282, DeployBase::kServers};
    sys.services = {"SYS"};
    sys.processes = {kCrashMonitor,          "varnet.s.exe", "tvwall.s.exe", "patrol.s.exe", "mobilesurveillance.s.exe",
                     "securitydetect.s.exe", "SYS.exe"};
    sys.processesByName = true;
    sys.keptFiles = {
        {sysScripts + "maintain\\DefaultCert\\A-server", kRepairOnly},
        {sysScripts + "maintain\\Storage.xml", kRepairOnly},
        {sysScripts + "maintain\\DefaultCert\\Distributed-Server", kRepairOnly},
    };
    sys.certificate = {"SYS", true, sysScripts + "maintain\\DefaultCert", {"A-server", "Distributed-Server"}};
    // The install script depends on the run (installer.bat, repair.bat or update.bat): the steps choose it.
    rows.push_back(sys);

    ComponentRow ads;
    ads.id = kComponentAds;
    ads.folder = "VRX Servers\\ADS";
    ads.archive = {"ADS.7z", 237, DeployBase::kServers};
    ads.services = {"ADS"};
    ads.processes = {"ADS.exe", kCrashMonitor};
    ads.keptFiles = {
        {"maintain\\DefaultCert\\A-server", kRepairOnly},
        {"maintain\\DefaultCert\\Distributed-Server", kRepairOnly},
    };
    ads.certificate = {"ADS", true, "maintain\\DefaultCert", {"A-server", "Distributed-Server"}};
    ads.script = "install.bat";
    ads.scriptParameter = "";
    rows.push_back(ads);

    // The stream media server and the streaming gateway carry the same stream service, whose name
    // depends on the brand (StreamServices).
    ComponentRow gateway;
    gateway.id = kComponentStreamingGateway;
    gateway.folder = "VRX Servers\\Streaming Gateway";
    gateway.archive = {"StreamingGateway.7z", 244, DeployBase::kServers};
    gateway.streamServices = true;
    gateway.processes = {"stream.exe", kCrashMonitor, "bin\\media.exe", std::string("bin\\") + kCrashMonitor};
    rows.push_back(gateway);

    // SWMS keeps its certificate, configuration and data folder by rules of its own (GatewayPlans.cpp).
    ComponentRow swms;
    swms.id = kComponentSwms;
    swms.folder = "VRX Servers\\SWMS";
    swms.archive = {"SWMS.7z", 245, DeployBase::kServers};
    swms.services = {"SWMS"};
    swms.processes = {"tvms.exe", kCrashMonitor};
    swms.script = "install.bat";
    swms.scriptParameter = ""; // the script knows its service
    rows.push_back(swms);

    // KPS keeps its settings from installations plainly newer than 1.01.000 (a patch result does not
    // count); the settings' backups stay beside them.
    const VersionGate kpsGate{"1.01.000", kInstalledIsNewer, true};
    ComponentRow kps;
    kps.id = kComponentKps;
    kps.folder = "VRX Servers\\KPS";
    kps.archive = {"KPS.7z", 285, DeployBase::kServers};
    kps.services = {"KPS"};
    kps.processes = {"kps.exe"};
    kps.keptFiles = {
        {"cert\\server.pem", kpsGate},
        {"conf.xml", kpsGate, true},
        {"kbp.xml", kpsGate, true},
        {"kbp_def.xml", kpsGate, true},
    };
    kps.certificate = {"KPS", true, "cert", {"server.pem"}, {"A-server"}};
    kps.script = "install.bat";
    kps.scriptParameter = "KPS";
    rows.push_back(kps);

    ComponentRow thirdPlugin;
    thirdPlugin.id = kComponentThirdPluginServer;
    thirdPlugin.folder = "VRX Servers\\ThirdPluginServer";
    thirdPlugin.archive = {"ThirdPluginServer.7z", 284, DeployBase::kServers};
    thirdPlugin.services = {"3rd Party Device Access Gateway"};
    thirdPlugin.processes = {"ThirdPluginServer.exe", kCrashMonitor};
    thirdPlugin.script = "install.bat";
    thirdPlugin.scriptParameter = "3rd Party Device Access Gateway";
    rows.push_back(thirdPlugin);

    ComponentRow extendedAccess;
    extendedAccess.id = kComponentExtendedDeviceAccess;
    extendedAccess.folder = "VRX Servers\\extendeddeviceaccessserver";
    extendedAccess.archive = {"extendeddeviceaccessserver.7z", 283, DeployBase::kServers};
    extendedAccess.services = {"Extended Device Access Service"};
    extendedAccess.processes = {"extendeddeviceaccessserver.exe", kCrashMonitor};
    extendedAccess.script = "install.bat";
    extendedAccess.scriptParameter = "Extended Device Access Service";
    rows.push_back(extendedAccess);

    ComponentRow quav;
    quav.id = kComponentQuavServer;
    quav.folder = "VRX Servers\\QuavServer";
    quav.archive = {"QuavServer.7z", 241, DeployBase::kServers};
    quav.services = {"QuavServer"};
    quav.processes = {kCrashMonitor, "QuavServer.exe"};
    quav.processesByName = true;
    quav.script = "install.bat";
    quav.scriptParameter = ""; // the script knows its service
    rows.push_back(quav);

    // The web service: nginx (the main instance in "Nginx", further ones in "Nginx1" to "Nginx5", all
    // ended by name inside the folder), its configuration kept across a repair and its certificate
    // across a repair or an upgrade. Its install script lies in the nginx folder (WebServicePlans.cpp).
    ComponentRow web;
    web.id = kComponentWebService;
    web.folder = "VRX Servers\\Web Service";
    // Resource 246 is the Calderin web service's archive as well, under the same name.
    web.archive = {"WebService.7z", 246, DeployBase::kServers};
    web.services = {"nginx"};
    web.processes = {"nginx.exe"};
    web.processesByName = true;
    web.keptFiles = {
        {"Nginx\\conf\\nginx.conf", kRepairOnly},
        {"ssl\\A-server", kEveryUpgrade},
    };
    web.certificate = {"SSL", false, "ssl", {"A-server"}};
    rows.push_back(web);

    // The stream media server: the streaming gateway's twin in a folder of its own, unpacked from the
    // gateway's resource under a name of its own.
    ComponentRow streamServer = gateway;
    streamServer.id = kComponentStreamMediaServer;
    streamServer.folder = "Stream Media Server";
    streamServer.archive = {"SMS.7z", 244, DeployBase::kRoot};
    rows.push_back(streamServer);

    // The open-API stack: each member in its own folder below "OpenAPI". Their scripts register and
    // remove the services (OpenApiPlans.cpp); the runtimes, the documents and the video SDK have none.
    const std::string openApi = "OpenAPI\\";
    // Each member's archive is named after its folder.
    const struct {
        int id;
        const char* name;
        int resource;
        std::vector<std::string> services;
    } openApiMembers[] = {
        {kComponentJre, "jre", 482, {}},
        {kComponentNodejs, "nodejs", 484, {}},
        {kComponentRedis, "redis", 486, {"redis"}},
        {kComponentMinio, "minio", 483, {"minio"}},
        {kComponentBrevant, "Brevant", 479, {"Brevant", "Brevant-web", "Brevant-portal"}},
        {kComponentOpenDataServer, "OpenDataServer", 485, {"OpenDataServer"}},
        {kComponentDocument, "Document", 480, {}},
        {kComponentWyfeVideoSdk, "WyfeVideoSDK", 481, {}},
    };
    for (const auto& member : openApiMembers) {
        ComponentRow row;
        row.id = member.id;
        row.folder = "VRX Servers\\" + openApi + member.name;
        row.archive = {std::string(member.name) + ".7z", member.resource, DeployBase::kServers};
        row.services = member.services;
        rows.push_back(row);
    }

    // The desktop client: no service; its own setup program and scripts install it (ClientPlans.cpp).
    ComponentRow client;
    client.id = kComponentClient;
    client.folder = "Client";
    // Its archive is the client package's; the full package installs the client by its own setup.
    client.archive = {"Client.7z", 403, DeployBase::kRoot};
    rows.push_back(client);

    // The Calderin components below the install root: each installs and removes itself with the scripts
    // of its "META_INFO" folder (CalderinPlans.cpp). The Calderin data lie outside the root.
    // Each archive is named after its folder but the web service's, which is the platform web service's
    // archive (resource 246, "WebService.7z").
    const struct {
        int id;
        const char* folder;
        const char* archive;
        int resource;
    } calderinMembers[] = {
        {kComponentCalderinCore, "CalderinCore", "CalderinCore.7z", 507},
        {kComponentCalderinWebService, "WebService", "WebService.7z", 246},
        {kComponentMongoDb, "MongoDB", "MongoDB.7z", 509},
    };
    for (const auto& member : calderinMembers) {
        ComponentRow row;
        row.id = member.id;
        row.folder = member.folder;
        row.archive = {member.archive, member.resource, DeployBase::kRoot};
        rows.push_back(row);
    }
    // The Calderin data: an archive unpacked into the Calderin program data folder, outside the root,
    // and nothing else. With no folder below the root, no service and no program, nothing of the row
    // is ended or removed.
    ComponentRow calderinData;
    calderinData.id = kComponentCalderinData;
    calderinData.archive = {"CalderinData.7z", 508, DeployBase::kCalderinData};
    rows.push_back(calderinData);
    // The agent: its service is shared by the platform's products (AgentPlans.h); its programs lie in the
    // flat layout, in the nested one of earlier versions ("TuvoAgent\TuvoAgent.exe") and, on a mirror hot
    // spare, the state service's beside it. Its scripts lie below META_INFO (AgentPlans.cpp).
    ComponentRow agent;
    agent.id = kComponentAgent;
    agent.folder = "VRX Servers\\TuvoAgent";
    agent.archive = {"TuvoAgent.7z", 238, DeployBase::kServers};
    agent.services = {"TuvoAgent"};
    agent.processes = {"TuvoAgent\\TuvoAgent.exe", "TuvoAgent.exe", "StateService.exe"};
    rows.push_back(agent);

    // Storage access: its service and its database, each with its own folder. Their install scripts take
    // a parameter text of three values (SacPlans.h); their programs are ended with their services.
    ComponentRow sac;
    sac.id = kComponentSac;
    sac.folder = "VRX Servers\\StorageAccessComponent\\sac";
    sac.archive = {"sac.7z", 501, DeployBase::kServers};
    sac.services = {"tomcat8Sac", "common_server", "sam_server"};
    rows.push_back(sac);

    ComponentRow mdb;
    mdb.id = kComponentMdb;
    mdb.folder = "VRX Servers\\StorageAccessComponent\\mdb";
    mdb.archive = {"mdb.7z", 502, DeployBase::kServers};
    mdb.services = {"sac_mdb"};
    rows.push_back(mdb);

    return rows;
}

// The ADS package (product type 2): its server keeps both certificates on a repair and on every
// upgrade and its storage settings on a repair; its agent lies in the nested layout, the service in
// "TuvoAgent", the desktop program in "TuvoAgentGUI", and keeps its certificate on a repair and its
// settings files from the versions that have them where they are.
std::vector<ComponentRow> MakeAdsPackageRows()
{
    std::vector<ComponentRow> rows;

    ComponentRow ads;
    ads.id = kComponentAds;
    ads.folder = "VRX Servers\\ADS";
    ads.services = {"ADS"};
    ads.processes = {"ADS.exe", kCrashMonitor};
    ads.keptFiles = {
        {"maintain\\DefaultCert\\A-server", kEveryUpgrade},
        {"maintain\\DefaultCert\\Distributed-Server", kEveryUpgrade},
        {"maintain\\Storage.xml", kRepairOnly},
    };
    ads.certificate = {"ADS", true, "maintain\\DefaultCert", {"A-server", "Distributed-Server"}};
    ads.script = "install.bat";
    ads.scriptParameter = "";
    rows.push_back(ads);

    ComponentRow agent;
    agent.id = kComponentAgent;
    agent.folder = "VRX Servers\\TuvoAgent";
    agent.services = {"TuvoAgent"};
    agent.processes = {"TuvoAgent\\TuvoAgent.exe"};
    agent.keptFiles = {
        {"TuvoAgent\\maintain\\DefaultCert\\A-server", kRepairOnly},
        {"TuvoAgent\\ComponentDetail.config", {"1.04.000", kInstalledIsVersionOrNewer}},
        {"TuvoAgentGUI\\Setup.xml", {"1.05.000", kInstalledIsVersionOrNewer}},
    };
    agent.certificate = {"WatchDog", false, "TuvoAgent\\maintain\\DefaultCert", {"A-server"}};
    // Two install scripts, the desktop program's and the service's, each in its own folder (AdsPackagePlans.cpp).
    rows.push_back(agent);

    return rows;
}
} // namespace

const ComponentRow& AdsPackageRow(int componentId)
{
    static const std::vector<ComponentRow> rows = MakeAdsPackageRows();
    static const ComponentRow none;
    for (const ComponentRow& row : rows)
        if (row.id == componentId)
            return row;
    return none;
}

const std::vector<ComponentRow>& ComponentRows()
{
    static const std::vector<ComponentRow> rows = MakeRows();
    return rows;
}

std::vector<std::string> StreamServices(int brandType)
{
    std::vector<std::string> services;
    for (int edition = 0; edition <= 2; ++edition) {
        const std::string name = GetStreamProductName(brandType, edition);
        if (!name.empty() && std::find(services.begin(), services.end(), name) == services.end())
            services.push_back(name);
    }
    return services;
}

std::string MainStreamService(int brandType)
{
    return GetStreamProductName(brandType, 2);
}

std::vector<std::string> RowServices(const ComponentRow& row, int brandType)
{
    return row.streamServices ? StreamServices(brandType) : row.services;
}

const ComponentRow& Row(int componentId)
{
    static const ComponentRow none;
    for (const ComponentRow& row : ComponentRows())
        if (row.id == componentId)
            return row;
    return none;
}

} // namespace SetUp
