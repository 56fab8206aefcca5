#include "RebindFixture.h"

#define ZT_JOIN_(a, b) a##b
#define ZT_JOIN(a, b) ZT_JOIN_(a, b)
#define ZT_NAME(suffix) ZT_JOIN(ZT_CONSUMER_PREFIX, suffix)

#define ZT_DECLARE(prefix) ZT_CONSUMER_FUNCTIONS(prefix)
ZT_DECLARE(ZT_CONSUMER_PREFIX)

int ZT_NAME(_call_answer)() { return zt_fixture_answer(); }
int ZT_NAME(_call_chained)() { return zt_fixture_chained(); }
int ZT_NAME(_call_relro)() { return zt_fixture_relro(); }
int ZT_NAME(_call_near_miss)() { return zt_fixture_near_miss(); }
int ZT_NAME(_call_hammered)() { return zt_fixture_hammered(); }
ZTFixtureFunction ZT_NAME(_answer_address)() { return &zt_fixture_answer; }
