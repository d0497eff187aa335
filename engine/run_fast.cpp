#include "engine/run.h"

namespace kvx::engine {

void RunFast(RunState& rs, int) { RunStraight(rs); }

}  // namespace kvx::engine
