#include "install/bootstrap.h"

// The runtime download and unpacking is not built yet: the bootstrap reports "not ready".
int run_bootstrap() {
    return 1;
}
