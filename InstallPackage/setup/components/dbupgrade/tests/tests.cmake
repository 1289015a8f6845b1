# The tool's files and the step's plans; the step itself runs in engine/tests' engine_db_upgrade_steps_tests.
component_plan_tests(DbUpgradeFilesTest.cpp DbUpgradePlansTest.cpp)
