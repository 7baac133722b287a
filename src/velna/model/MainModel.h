// Base of every model: an event dispatcher that knows the run's context. Each model reads its table
// when made, then announces "modelWasInitiated" once; writes of its own announce "modelWasUpdated".
#pragma once

#include "engine/core/EventDispatcher.h"
#include "velna/AppContext.h"

namespace velna {

class MainModel : public engine::core::EventDispatcher {
public:
    static constexpr const char* MODEL_WAS_INITIATED = "modelWasInitiated";
    static constexpr const char* MODEL_WAS_UPDATED = "modelWasUpdated";

    explicit MainModel(AppContext& app) : app(app) {}
    virtual ~MainModel() = default;

    // A whole number drawn evenly from min to max, both included, from the run's random source.
    int64_t randomRange(int64_t min, int64_t max) { return app.randomRange(min, max); }

protected:
    AppContext& app;
};

}  // namespace velna
