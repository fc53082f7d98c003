#!/bin/sh
# Writes jcm800_solver_reference.txt: the JCM800 preamp output of the solver as built at the time of running,
# the stored output that MarshallJCM800HotModV2SolverReferenceTest checks later solver changes against. Run
# once, from a build of the solver to keep as the reference: make_jcm800_solver_reference.sh <build folder>.
set -eu
build=${1:?usage: make_jcm800_solver_reference.sh <build folder>}
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target pyravin_models_tests
PYRAVIN_WRITE_JCM800_SOLVER_REFERENCE="$here/jcm800_solver_reference.txt" \
    "$build/tests/src/pyravin_models_tests" \
    --gtest_filter='MarshallJCM800HotModV2SolverReference.*'
