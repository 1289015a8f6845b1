// The component steps' data. A new component's steps start here: its row, then its plans.
#include "ComponentTable.h"

#include "config/Codes.h"

namespace SetUp {

namespace {
const char* const kCrashMonitor = "CrashServerDamon.exe";

std::vector<ComponentRow> MakeRows()
{
    std::vector<ComponentRow> rows;

    ComponentRow sms;
    sms.id = kComponentSms;
    sms.folder = "VRX Servers\\VRX";
    sms.services = {"VRX"};
    sms.processes = {"VRX.exe", kCrashMonitor};
    sms.keptFiles = {
        {"maintain\\DefaultCert\\A-server", {"1.01.000", kInstalledIsVersionOrNewer}},
        {"maintain\\Storage.xml", {"1.03.000", kInstalledIsVersionOrNewer}},
    };
    sms.certificate = {"VRX", true, "maintain\\DefaultCert\\A-server"};
    sms.script = "install.bat";
    sms.scriptParameter = ""; // the script knows its service
    rows.push_back(sms);

    return rows;
}
} // namespace

const std::vector<ComponentRow>& ComponentRows()
{
    static const std::vector<ComponentRow> rows = MakeRows();
    return rows;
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
