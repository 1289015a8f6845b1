# The ADS package's plans; its road through the engine is engine/tests' engine_ads_tests.
component_plan_tests(AdsPackagePlansTest.cpp)
