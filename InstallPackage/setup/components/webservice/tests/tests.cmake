component_plan_tests(WebServicePlansTest.cpp)
component_step_tests(WebServiceStepsTest.cpp SUITES WebClients)
# The web service's steps hold (or need free) their machine's TCP ports 80 and 443.
component_step_tests(SUITES WebSteps TIMEOUT 420)
