#pragma once
// Exit codes of setup.exe. Success and a cancel the user confirmed end with 0; every refusal and
// failure has its own non-zero code, taken from the codes installers on Windows commonly report, so
// that a deployment tool can tell them apart. README.md carries the same table for users.
namespace SetUp {

enum ExitCode : int {
    kExitSuccess = 0,                // finished, or cancelled by the user after confirming
    kExitAccessDenied = 5,           // the client is registered for all users; this user may not reinstall it
    kExitProgramRunning = 32,        // a program of the platform that holds its files is running (video
                                     // player, desktop client, service manager)
    kExitDiskFull = 112,             // less free space on the target drive than an installation needs
    kExitElevationRequired = 740,    // a quiet client install needs an administrator
    kExitInstallFailure = 1603,      // the configuration did not load, a component step aborted, archives
                                     // did not unpack, a folder in the way could not be cleared, or the
                                     // installation finished with failures (another installation's
                                     // agent, which this one uses, not running among them)
    kExitHostNotInstalled = 1605,    // the product this package extends is not installed
    kExitNothingToRemove = 1605,     // a removal found no installation of this product registered
    kExitAnotherInstall = 1618,      // another installation is running, or changed the machine meanwhile;
                                     // or a database-upgrade tool of an earlier run still runs (it may be
                                     // converting: a second one is never started beside it)
    kExitProductConflict = 1638,     // an installed product, service or version excludes this package, or
                                     // a silent installation meets a product of the upgrade list
    kExitVersionMismatch = 1642,     // the installed version does not match this patch package
    kExitBadCommandLine = 1639,      // command line not accepted by this package
    kExitPlatformUnsupported = 1633, // a 64-bit package on a 32-bit Windows
    // The database's port 5432 is in use (Windows' "address already in use"); nothing was installed.
    kExitDatabasePortInUse = 10048,
    // A service a component installs is registered for a program outside the install root (Windows'
    // "the name is already in use as a service name"); nothing was installed.
    kExitServiceConflict = 1078,
    // A TCP port a component listens on (the web service's HTTP or HTTPS port, the storage-access
    // service's web port) was in use and no other port was chosen (the port prompt closed, or nobody
    // there to answer it): the installation went on and that component keeps its delivered
    // configuration (the storage-access service is then not installed); no other failure happened.
    kExitPortInUse = 10049,
    // The database upgrade failed: its preparation failed (the tool then never started), its tool is
    // missing or would run on a setup file that is missing or damaged, it reported an error (its message
    // shown or logged), or it left no readable result. The installation stopped where it was; the
    // platform's services stay stopped, the tool's folder keeps its setup and result for the next
    // attempt (Windows' "function failed during execution").
    kExitDatabaseUpgradeFailed = 1627,
    // The user declined the database upgrade's duration question: nothing was converted, the
    // platform's services stay stopped (Windows' "user cancelled installation").
    kExitDatabaseUpgradeDeclined = 1602,
    // The uninstaller's question whether to remove the product was answered with Cancel, or its
    // keep-data question closed with its X: nothing was removed (the same "user cancelled" code).
    kExitRemovalDeclined = 1602,
    // The database-upgrade tool (its estimate run, or a script of the upgrade that changes the database's
    // data) made no progress within its bound: it was left running (a conversion is never cut off) and
    // the installation stopped waiting for it (Windows' "this operation returned because the timeout
    // period expired").
    kExitDatabaseUpgradeTimeout = 1460,
    // A removal took everything but files that a running program still holds: they are named in the
    // log and go when Windows restarts (Windows' "a restart is required to complete the install").
    kExitRestartRequired = 3010,
};

} // namespace SetUp
