#pragma once
// One Microsoft runtime redistributable of the catalogue's runtime tables: whether it is installed,
// and installing it from the installer that the package carries.
#include <string>

namespace Base {
class CCmdLine;
}

namespace SetUp {

// A runtime redistributable installs in well under a minute; one that waits for Windows' installer
// service behind another installation can take several. Twenty minutes still ends one that hangs.
constexpr unsigned long kRuntimeInstallTimeoutMs = 20 * 60 * 1000;

class CVCRedist {
public:
    // version index: 0 the 2008, 1 the 2013, 2 the 2010, 3 the 2015 runtime; architecture: 0 x86, 1 x64.
    CVCRedist(int versionIndex, int architecture) : m_version(versionIndex), m_architecture(architecture) {}

    std::string GetUninstallKey() const;
    bool IsInstalled() const;
    // 1 already installed, 0 the installer was started and has ended, 2 it did not run: the package
    // could not write its installer (a file of that name in the temporary folder is not run), its
    // path cannot be passed to the command interpreter (a '%' or '"' in it), it could not be
    // started, or it was still running at kRuntimeInstallTimeoutMs and was ended.
    int Install();
    // The command interpreter's parameters that run the installer quietly.
    std::string GetInstallParameters() const;

private:
    Base::CCmdLine InstallCommand() const;

    int m_version;
    int m_architecture;
};

} // namespace SetUp
