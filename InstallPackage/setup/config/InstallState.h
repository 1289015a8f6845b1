#pragma once
// The choices of the current run (install folder, data paths, selected parts, operation, mode) and
// whether the product is installed for all users or for the current user only.
#include <string>
#include <vector>

#include "../winui/CString.h"
#include "Codes.h"

namespace SetUp {

class CInstallState {
public:
    static CInstallState* GetInstance();

    void AddParts(const std::vector<int>& parts) { m_parts.insert(m_parts.end(), parts.begin(), parts.end()); }
    std::vector<int> GetParts() const { return m_parts; }
    void SetInstallPath(const CString& path) { m_installPath = path; }
    CString GetInstallPath() const { return m_installPath; }
    void SetDBDataPath(const std::string& path) { m_dbDataPath = path; }
    std::string GetDBDataPath() const { return m_dbDataPath; }
    void SetClusterSharePath(const std::string& path) { m_clusterSharePath = path; }
    std::string GetClusterSharePath() const { return m_clusterSharePath; }
    void SetOperateType(const int& operation) { m_operateType = operation; }
    int GetOperateType() const { return m_operateType; }
    void SetRunMode(const int& mode) { m_runMode = mode; }
    int GetRunMode() const { return m_runMode; }
    void SetOpenAPIMode(int mode) { m_openAPIMode = mode; }
    int GetOpenAPIMode() const { return m_openAPIMode; }

private:
    CInstallState() = default;

    std::vector<int> m_parts;
    CString m_installPath;
    std::string m_dbDataPath;
    std::string m_clusterSharePath;
    int m_operateType = kOperateNone;
    int m_runMode = kInstallModeUndetected;
    int m_openAPIMode = kStartModeOpenApi;
};

class CInstallScope {
public:
    static CInstallScope* GetInstance();

    void SetAllUsers(bool allUsers) { m_allUsers = allUsers; }
    bool IsAllUsers() const { return m_allUsers; }

private:
    CInstallScope() = default;

    bool m_allUsers = true;
};

} // namespace SetUp
