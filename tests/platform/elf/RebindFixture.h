#pragma once

// The functions the provider library defines, each the target of one group of rebinding tests.
extern "C" {
int zt_fixture_answer();
int zt_fixture_chained();
int zt_fixture_relro();
int zt_fixture_near_miss();
int zt_fixture_hammered();
}

using ZTFixtureFunction = int (*)();

// Each consumer library exports these under its own prefix: calls through its PLT and an address
// read from its GOT.
#define ZT_CONSUMER_FUNCTIONS(prefix)                  \
    extern "C" {                                       \
    int prefix##_call_answer();                        \
    int prefix##_call_chained();                       \
    int prefix##_call_relro();                         \
    int prefix##_call_near_miss();                     \
    int prefix##_call_hammered();                      \
    ZTFixtureFunction prefix##_answer_address();       \
    }
