# Its steps' cases are in the client's ClientCalderinStepsTest.cpp; its road is engine/tests' engine_calderin_install_tests.
component_plan_tests(CalderinPlansTest.cpp)
