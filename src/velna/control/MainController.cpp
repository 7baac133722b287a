#include "velna/control/MainController.h"

#include "velna/model/MainModel.h"

namespace velna {

namespace {
// Gives controllers the models' random generator, so one seed makes a whole run repeatable.
struct RandomSource : MainModel {
    using MainModel::MainModel;
};
}  // namespace

int64_t MainController::randomRange(int64_t min, int64_t max) {
    RandomSource source(app);
    return source.randomRange(min, max);
}

}  // namespace velna
