component_plan_tests(SacPlansTest.cpp)
# The storage-access steps hold, or need free, the ports 9012 to 9014 and the database port 3306 of their
# machine.
component_step_tests(SacStepsTest.cpp SUITES SacSteps SacPortPrompt MdbSteps TIMEOUT 240)
