component_plan_tests(OpenApiPlansTest.cpp)
# The stack's repair and upgrade branches install each member two or three times (about three minutes on
# a loaded machine).
component_step_tests(OpenApiStepsTest.cpp SUITES OpenApiSteps TIMEOUT 420)
