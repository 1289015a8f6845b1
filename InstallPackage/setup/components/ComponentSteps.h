#pragma once
// The Windows side of the component steps: the facts a step's plan is built from, and the pieces of
// the computer the plans reach through hooks.
#include <string>
#include <vector>

#include "StepRules.h"

namespace SetUp {

class CComponentImp;

// The run's facts for the install root, read from the engine, the mode manager and the package
// configuration: gathered once when an operation starts and handed down (StepRules.h).
StepFacts GatherRunFacts(const std::string& installRoot);
// The facts the component object was handed.
StepFacts FactsOf(const CComponentImp& component);

// Writes the certificate tool's archive "OpensslCreateCert.7z" (resource ZIP 399) into the temporary
// folder unless it is there; one writer at a time across the workers. True when it is there.
bool WriteCertificateTool();

// Writes a REG_DWORD value below HKEY_LOCAL_MACHINE; false when the key does not open for writing or
// the value is not written.
bool SetMachineDword(const std::string& key, const std::string& value, unsigned long data);

// At a first installation: the first service of the components' rows (the stream components' by the
// package's brand) that is registered with a program outside the install root (a service of the same
// name that belongs to something else), or "" when there is none. Such a service must not be removed,
// and the installation must not go on.
std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot);

} // namespace SetUp
