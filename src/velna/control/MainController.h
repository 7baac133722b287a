// Base of the game's controllers: the run's context and a random whole number helper.
#pragma once

#include "velna/AppContext.h"

namespace velna {

class MainController {
public:
    explicit MainController(AppContext& app) : app(app) {}
    virtual ~MainController() = default;
    // A whole number drawn evenly from min to max, both included.
    int64_t randomRange(int64_t min, int64_t max);

protected:
    AppContext& app;
};

}  // namespace velna
