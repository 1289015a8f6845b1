#pragma once
// Whether the run is unattended (the installation engine's wait flag). The engine installs its query
// once at start-up; until then every run counts as attended. Boxes that must never wait for a user
// in an unattended run (the port prompt) ask here.
namespace SetUp {

using UnattendedQuery = bool (*)();

void SetUnattendedQuery(UnattendedQuery query);
bool IsUnattendedRun();

} // namespace SetUp
