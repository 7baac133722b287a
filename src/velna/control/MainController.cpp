/*
 * Passes a controller's random draws on to the shared app context.
 */
#include "velna/control/MainController.h"

#include "velna/model/MainModel.h"

namespace velna {

int64_t MainController::randomRange(int64_t min, int64_t max) { return app.randomRange(min, max); }

}  // namespace velna
