#pragma once
// The choices of the current run (install folder, data paths, selected parts, operation, mode,
// whether a user is there to answer) and whether the product is installed for all users or for the
// current user only.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../winui/CString.h"
#include "Codes.h"

namespace SetUp {

class CInstallState {
public:
    static CInstallState* GetInstance();

    // The members below are read and written under one lock: the component-group threads of an
    // installation read them while the worker or the UI thread may write.
    void AddParts(const std::vector<int>& parts)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_parts.insert(m_parts.end(), parts.begin(), parts.end());
    }
    // The parts chosen again (the maintenance page's Modify): they replace the earlier choice.
    void SetParts(const std::vector<int>& parts) { Write(m_parts, parts); }
    std::vector<int> GetParts() const { return Read(m_parts); }
    void SetInstallPath(const CString& path) { Write(m_installPath, path); }
    CString GetInstallPath() const { return Read(m_installPath); }
    void SetDBDataPath(const std::string& path) { Write(m_dbDataPath, path); }
    std::string GetDBDataPath() const { return Read(m_dbDataPath); }
    void SetClusterSharePath(const std::string& path) { Write(m_clusterSharePath, path); }
    std::string GetClusterSharePath() const { return Read(m_clusterSharePath); }
    void SetOperateType(const int& operation) { Write(m_operateType, operation); }
    int GetOperateType() const { return Read(m_operateType); }
    void SetRunMode(const int& mode) { Write(m_runMode, mode); }
    int GetRunMode() const { return Read(m_runMode); }
    void SetOpenAPIMode(int mode) { Write(m_openAPIMode, mode); }
    int GetOpenAPIMode() const { return Read(m_openAPIMode); }

    // The run has no user (it was started with a command line): no box may wait for an answer, the
    // engine joins its workers and calls the finished callback, and every message goes to the log.
    // The one record of it: the start-up sets it once, before any page or worker runs; the engine's
    // wait flag, the port prompt and the steps' messages all read it here.
    void SetUnattended(bool unattended) { m_unattended = unattended; }
    bool IsUnattended() const { return m_unattended; }

private:
    CInstallState() = default;

    template <typename T> T Read(const T& member) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return member;
    }
    template <typename T> void Write(T& member, const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        member = value;
    }

    mutable std::mutex m_mutex;
    std::vector<int> m_parts;
    CString m_installPath;
    std::string m_dbDataPath;
    std::string m_clusterSharePath;
    int m_operateType = kOperateNone;
    int m_runMode = kInstallModeUndetected;
    int m_openAPIMode = kStartModeOpenApi;
    std::atomic<bool> m_unattended{false};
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
