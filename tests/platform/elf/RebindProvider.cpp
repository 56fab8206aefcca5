#include "RebindFixture.h"

int zt_fixture_answer() { return 42; }
int zt_fixture_chained() { return 7; }
int zt_fixture_relro() { return 5; }
int zt_fixture_near_miss() { return 3; }
int zt_fixture_hammered() { return 1; }
